#pragma once

#include "call_screen_base.h"

#include "shared/widgets/lasting_message.h"

#include <QColor>
#include <QDateTime>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace olvex {

// The active-call screen's state: which view shows, the caller, the status line and elapsed
// time, the controls' looks, the in-call keypad with its echo, and the second call, if any.
class ActiveCallViewModel : public CallScreenBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString endReason READ endReason NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool speakerOn READ speakerOn NOTIFY changed)
    Q_PROPERTY(bool onHold READ onHold NOTIFY changed)
    Q_PROPERTY(QString muteIcon READ muteIcon NOTIFY changed)
    Q_PROPERTY(QString speakerIcon READ speakerIcon NOTIFY changed)
    Q_PROPERTY(QString holdLabel READ holdLabel NOTIFY changed)
    Q_PROPERTY(QString holdIcon READ holdIcon NOTIFY changed)
    Q_PROPERTY(bool transferring READ transferring NOTIFY changed)
    Q_PROPERTY(bool inConference READ inConference NOTIFY changed)
    Q_PROPERTY(QString conferenceTitle READ conferenceTitle NOTIFY changed)
    Q_PROPERTY(bool showKeypad READ showKeypad NOTIFY changed)
    Q_PROPERTY(QString dtmfDigits READ dtmfDigits NOTIFY changed)
    Q_PROPERTY(bool hasSecondCall READ hasSecondCall NOTIFY changed)
    Q_PROPERTY(QString secondTitle READ secondTitle NOTIFY changed)
    Q_PROPERTY(QString secondStatus READ secondStatus NOTIFY changed)
    Q_PROPERTY(bool secondAnswerable READ secondAnswerable NOTIFY changed)
    Q_PROPERTY(bool secondEndable READ secondEndable NOTIFY changed)
    Q_PROPERTY(QString secondEndLabel READ secondEndLabel NOTIFY changed)
public:
    enum class View { Connecting, Call, Ended, Leaving };
    Q_ENUM(View)

    static constexpr int echoMs = 3000;

    explicit ActiveCallViewModel(QObject *parent = nullptr);

    // Tests set the clock; the screen uses the local one.
    static void setClock(std::function<QDateTime()> clock);

    View view() const;
    QColor background() const;
    QString title() const;
    QString subtitle() const;
    QString initials() const;
    QString statusLine() const;
    QString endReason() const;
    bool muted() const { return session().isMuted; }
    bool speakerOn() const { return session().isSpeakerOn; }
    bool onHold() const { return session().isOnHold; }
    QString muteIcon() const;
    QString speakerIcon() const;
    QString holdLabel() const;
    QString holdIcon() const;
    bool transferring() const { return state().isTransferring; }
    bool inConference() const { return state().conferenceRoom.has_value(); }
    QString conferenceTitle() const;
    bool showKeypad() const { return m_showKeypad; }
    QString dtmfDigits() const { return m_dtmfDigits; }
    bool hasSecondCall() const;
    QString secondTitle() const;
    QString secondStatus() const;
    bool secondAnswerable() const;
    bool secondEndable() const;
    QString secondEndLabel() const;

    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleSpeaker();
    Q_INVOKABLE void toggleHold();
    Q_INVOKABLE void toggleKeypad();
    Q_INVOKABLE void pressDtmf(const QString &digit);
    Q_INVOKABLE void hangup();
    Q_INVOKABLE void answerSecond();
    Q_INVOKABLE void hangupSecond();

private:
    const CallSession &session() const;
    // The waiting or consultation call, when it is not the call shown; else one that just failed.
    const CallSession *second() const;
    void refresh();
    void hangupOnce(const QString &id, const QString &source);

    QTimer m_durationTimer;
    QTimer m_echoTimer;
    QString m_elapsed = QStringLiteral("00:00");
    bool m_showKeypad = false;
    QString m_dtmfDigits;
    // A double click answers or hangs up once.
    QString m_hungUpId;
    QString m_answeredId;
    // The failed second call last told, whose news of being dialled it ends.
    QString m_toldFailureId;
    QPointer<LastingMessage> m_messages;
};

} // namespace olvex
