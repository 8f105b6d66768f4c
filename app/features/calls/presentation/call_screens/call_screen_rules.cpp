#include "call_screen_rules.h"

#include "core/utils/initials.h"

namespace olvex::call_screens {

namespace {

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A display name that only repeats the number is no name: the number would show twice.
bool hasName(const CallSession &s)
{
    return s.remoteName && !s.remoteName->isEmpty() && *s.remoteName != s.remoteNumber;
}

} // namespace

QString formatDuration(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const QString minutesSeconds = twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
    return hours > 0 ? twoDigits(hours) + u':' + minutesSeconds : minutesSeconds;
}

QString elapsedText(const QDateTime &connected, const QDateTime &now)
{
    return formatDuration(connected.isValid() ? connected.secsTo(now) : 0);
}

ActiveCallView activeCallView(const SipState &state)
{
    if (!state.currentSession && state.isAnswering)
        return ActiveCallView::Connecting;
    const auto &s = state.currentSession;
    if (s && s->direction == CallDirection::Inbound && s->status == CallStatus::Ringing && !state.isAnswering
        && !state.consultSession)
        return ActiveCallView::Answer;
    if (s && s->status != CallStatus::Ended)
        return ActiveCallView::Call;
    if (state.endedCall && (!state.currentSession || state.currentSession->status == CallStatus::Ended))
        return ActiveCallView::Ended;
    return ActiveCallView::Leave;
}

IncomingCallView incomingCallView(const SipState &state)
{
    if (state.isAnswering)
        return IncomingCallView::GoToCall;
    const auto &s = state.currentSession;
    if (!s || s->direction != CallDirection::Inbound || s->status == CallStatus::Ended)
        return IncomingCallView::GoToPhone;
    // A held or transferring call was answered long ago: it belongs on the call page.
    return s->status == CallStatus::Ringing ? IncomingCallView::Ringing : IncomingCallView::GoToCall;
}

QString statusLine(const CallSession &session, const QString &elapsed, bool phoneOffline)
{
    switch (session.status) {
    case CallStatus::Ringing:
        return session.direction == CallDirection::Outbound ? QStringLiteral("Calling...")
                                                            : QStringLiteral("Connecting...");
    case CallStatus::Active:
        if (session.audioReconnecting)
            return QStringLiteral("Reconnecting audio...");
        if (session.holdRefused)
            return elapsed + QStringLiteral(" · Hold refused, muted");
        return phoneOffline ? elapsed + QStringLiteral(" · Reconnecting phone line...") : elapsed;
    case CallStatus::Held:
        return QStringLiteral("On Hold");
    case CallStatus::Transferring:
        return QStringLiteral("Transferring...");
    case CallStatus::Ended:
        break;
    }
    return {};
}

QColor callBackground(CallStatus status)
{
    switch (status) {
    case CallStatus::Active:
        return QColor(0xFF065F46);
    case CallStatus::Held:
        return QColor(0xFF92400E);
    case CallStatus::Transferring:
        return QColor(0xFF5B21B6);
    case CallStatus::Ringing:
    case CallStatus::Ended:
        break;
    }
    return QColor(0xFF1E3A8A);
}

namespace {
bool ringsIn(const CallSession &s)
{
    return s.direction == CallDirection::Inbound && s.status == CallStatus::Ringing;
}
} // namespace

QString secondCallStatus(const CallSession &session)
{
    if (ringsIn(session))
        return QStringLiteral("Incoming");
    if (session.status == CallStatus::Ended)
        return session.endReasonText();
    return statusLine(session, QStringLiteral("Active"));
}

QString secondCallEndLabel(const CallSession &session)
{
    return ringsIn(session) ? QStringLiteral("Decline") : QString();
}

QString holdLabel(bool onHold)
{
    return onHold ? QStringLiteral("Resume") : QStringLiteral("Hold");
}
QString holdIcon(bool onHold)
{
    return onHold ? QStringLiteral("play_arrow") : QStringLiteral("pause");
}
QString muteIcon(bool muted)
{
    return muted ? QStringLiteral("mic_off") : QStringLiteral("mic");
}
QString speakerIcon(bool on)
{
    return on ? QStringLiteral("volume_up") : QStringLiteral("volume_down");
}

QString callerTitle(const CallSession &session)
{
    return hasName(session) ? *session.remoteName : session.remoteNumber;
}
QString callerSubtitle(const CallSession &session)
{
    return hasName(session) ? session.remoteNumber : QString();
}
QString callerInitials(const CallSession &session)
{
    return getInitials(callerTitle(session));
}

QString conferenceTitle(const SipState &state)
{
    const qsizetype others = state.currentSession ? state.currentSession->conferenceParticipants.size() : 0;
    return QStringLiteral("Conference (%1)").arg(others + 1);
}

} // namespace olvex::call_screens
