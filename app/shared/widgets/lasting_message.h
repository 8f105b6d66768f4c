#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace olvex {

// A message bar that outlives the page that asked for it: a call page's "Call transferred to
// ..." stays for its full time on the page the user lands on once the call is gone. Shown by
// the LastingMessageBar above every routed page.
class LastingMessage : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LastingMessage)
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(Tone tone READ tone NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // Shown by a page in its own layout (a call page, whose controls a floating bar would cover).
    Q_PROPERTY(bool inPage READ inPage NOTIFY changed)
public:
    enum class Tone { Success, Info };
    Q_ENUM(Tone)

    static constexpr std::chrono::milliseconds duration { 4000 };

    // No default constructor: Qt 6.4 would build a singleton of its own instead of create().
    explicit LastingMessage(QObject *parent);
    static LastingMessage *create(QQmlEngine *, QJSEngine *);

    QString text() const { return m_text; }
    Tone tone() const { return m_tone; }
    bool shown() const { return m_timer.isActive(); }
    bool inPage() const { return m_pageHosts > 0; }

    // A page takes the message into its layout while it lives (pages overlap in a transition).
    Q_INVOKABLE void hostInPage(bool on);

    // Replaces any message on screen and hides it after `duration`.
    void show(const QString &text, Tone tone);
    // Hides the message before its time (news that newer news contradicts).
    void hide();

signals:
    void changed();

private:
    QString m_text;
    Tone m_tone = Tone::Success;
    QTimer m_timer;
    int m_pageHosts = 0;
};

extern const Provider<LastingMessage> lastingMessageProvider;

} // namespace olvex
