#include "sip_state.h"

namespace olvex {

namespace {
template <class T>
const std::optional<T> &pick(const std::optional<T> &given, const std::optional<T> &current)
{
    return given ? given : current;
}

QVariant sessionValue(const std::optional<CallSession> &session)
{
    return session ? QVariant::fromValue(*session) : QVariant();
}
} // namespace

bool SipState::hasActiveCall() const
{
    if (!currentSession)
        return false;
    const CallStatus s = currentSession->status;
    return s == CallStatus::Active || s == CallStatus::Held || s == CallStatus::Transferring;
}

SipState SipState::copyWith(const SipStateChange &change) const
{
    SipState next;
    next.status = change.status.value_or(status);
    next.errorMessage = pick(change.errorMessage, errorMessage);
    next.currentSession
        = change.clearCurrentSession ? std::nullopt : pick(change.currentSession, currentSession);
    next.consultSession
        = change.clearConsultSession ? std::nullopt : pick(change.consultSession, consultSession);
    next.isTransferring = change.isTransferring.value_or(isTransferring);
    next.transferStatus
        = change.clearTransferStatus ? std::nullopt : pick(change.transferStatus, transferStatus);
    next.conferenceRoom
        = change.clearConferenceRoom ? std::nullopt : pick(change.conferenceRoom, conferenceRoom);
    next.conferenceExtension = pick(change.conferenceExtension, conferenceExtension);
    next.isAnswering = change.isAnswering.value_or(isAnswering);
    next.endedCall = change.clearEndedCall ? std::nullopt : pick(change.endedCall, endedCall);
    next.endedSecondCall
        = change.clearEndedSecondCall ? std::nullopt : pick(change.endedSecondCall, endedSecondCall);
    return next;
}

QVariant SipState::currentSessionValue() const
{
    return sessionValue(currentSession);
}

QVariant SipState::consultSessionValue() const
{
    return sessionValue(consultSession);
}

QVariant SipState::endedCallValue() const
{
    return sessionValue(endedCall);
}

} // namespace olvex
