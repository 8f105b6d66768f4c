#pragma once

#include "features/sip/presentation/sip_controller.h"

#include <QObject>
#include <QPointer>

namespace olvex {


// What both call screens share: the controller they watch and a leave that happens once,
// after the current frame, and only while the screen still exists.
class CallScreenBase : public QObject {
    Q_OBJECT
public:
    explicit CallScreenBase(QObject *parent = nullptr);

signals:
    void changed();

protected:
    SipController &controller() const { return *m_controller; }
    const SipState &state() const;
    void leaveFor(const QString &location);

private:
    QPointer<SipController> m_controller;
    bool m_leaving = false;
};

} // namespace olvex
