#pragma once

#include <QObject>
#include <QQmlIncubationController>

class QQmlEngine;

namespace olvex {

// Builds what QML creates asynchronously (a Loader's `asynchronous` content) in short slices,
// one per turn of the event loop and as many turns as it takes: the content is there about as
// soon as a synchronous build would have it, and sockets are read and frames drawn meanwhile.
// A window's own controller builds only a few milliseconds per frame, which made a page wait
// several hundred. Install it before the engine creates its first window.
class PageIncubation : public QObject, public QQmlIncubationController {
    Q_OBJECT
public:
    static void install(QQmlEngine &engine);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    explicit PageIncubation(QQmlEngine &engine);
    void schedule();
    void slice();

    bool m_scheduled = false;
};

} // namespace olvex
