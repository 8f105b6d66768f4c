#include "shell_navigation.h"

namespace olvex {

namespace {

const QString callPath = QStringLiteral("/call");
const QString incomingPath = QStringLiteral("/incoming-call");

bool onCallPage(const QString &location)
{
    return location == callPath;
}
bool onAnyCallPage(const QString &location)
{
    return location == callPath || location == incomingPath;
}

bool isInboundRinging(const std::optional<CallSession> &s)
{
    return s && s->direction == CallDirection::Inbound && s->status == CallStatus::Ringing;
}

ShellNavigation toCall(const QString &location, bool clearFocus)
{
    return onCallPage(location) ? ShellNavigation {} : ShellNavigation { ShellTarget::Call, clearFocus };
}

} // namespace

QString pathOf(ShellTarget target)
{
    switch (target) {
    case ShellTarget::Call:
        return callPath;
    case ShellTarget::IncomingCall:
        return incomingPath;
    case ShellTarget::Phone:
        return QStringLiteral("/phone");
    case ShellTarget::None:
        break;
    }
    return {};
}

ShellNavigation callStateNavigation(
    const std::optional<SipState> &previous, const SipState &next, const QString &location)
{
    const std::optional<CallSession> before = previous ? previous->currentSession : std::nullopt;
    const std::optional<CallSession> &now = next.currentSession;

    if (next.isAnswering && !(previous && previous->isAnswering))
        return toCall(location, false);

    if (isInboundRinging(now) && !next.isAnswering
        && (!before || before->id != now->id
            || (before->status != CallStatus::Ringing && before->status != CallStatus::Active)))
        return onAnyCallPage(location) ? ShellNavigation {}
                                       : ShellNavigation { ShellTarget::IncomingCall, false };

    // A call ringing in beside the call in progress is answered from the call page's bar.
    const std::optional<CallSession> waitingBefore = previous ? previous->consultSession : std::nullopt;
    if (now && isInboundRinging(next.consultSession)
        && (!isInboundRinging(waitingBefore) || waitingBefore->id != next.consultSession->id))
        return toCall(location, false);

    if (now && now->direction == CallDirection::Outbound && now->status == CallStatus::Ringing
        && (!before || before->id != now->id || before->status != CallStatus::Ringing))
        return toCall(location, true);

    if (now && now->status == CallStatus::Active && (!before || before->status != CallStatus::Active))
        return toCall(location, true);

    // The end of a call: only a call page would need leaving, and those lie outside the shell.
    // A call page telling why the call ended is left once it has told.
    if (next.endedCall && onCallPage(location))
        return {};
    const bool ended = (!now && before) || (now && now->status == CallStatus::Ended);
    const bool wasLive
        = (before && (before->status == CallStatus::Active || before->status == CallStatus::Ringing))
        || (previous && previous->isAnswering);
    const bool told = !now && previous && previous->endedCall && !next.endedCall;
    if (((ended && wasLive) || told) && onAnyCallPage(location))
        return { ShellTarget::Phone, false };
    return {};
}

bool callRingsAnew(const std::optional<SipState> &previous, const SipState &next)
{
    const auto rangBefore = [&previous](const CallSession &call) {
        if (!previous)
            return false;
        for (const auto &s : { previous->currentSession, previous->consultSession }) {
            if (isInboundRinging(s) && s->id == call.id)
                return true;
        }
        return false;
    };
    for (const auto &s : { next.currentSession, next.consultSession }) {
        if (isInboundRinging(s) && !rangBefore(*s))
            return true;
    }
    return false;
}

ShellTarget existingCallNavigation(const SipState &state, const QString &location)
{
    if (state.isAnswering || state.hasActiveCall())
        return onCallPage(location) ? ShellTarget::None : ShellTarget::Call;
    if (isInboundRinging(state.currentSession))
        return onAnyCallPage(location) ? ShellTarget::None : ShellTarget::IncomingCall;
    return ShellTarget::None;
}

} // namespace olvex
