/*
 * Turns the user's call actions into requests to the SIP service, checking the controller's state
 * first where an action depends on the shown call. answerCall picks the shown or the second call
 * by id; for the shown one it goes through answer, which raises m_answerInFlight and isAnswering
 * until the call events see the call become active or end. Both hangup methods ask the service
 * first and stop the ringtone only when a call was found and no other inbound call still rings.
 */
#include "sip_controller.h"

#include "sip_controller_log.h"
#include "telephony_failure_text.h"

#include "features/calls/presentation/providers/ringtone_service.h"
#include "features/sip/data/sip_service.h"

namespace olvex {

QCoro::Task<void> SipController::makeCall(QString number, std::optional<QString> callerNumber)
{
    // The local copy keeps the service usable while the coroutine is suspended; nothing after the
    // await touches the controller.
    const auto service = m_services.sipService;
    // Carries the exception out of the handler, so its text is logged and the same exception still
    // reaches the caller.
    std::exception_ptr failure;
    try {
        co_await service->makeCall(std::move(number), std::move(callerNumber));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCDebug(lcSipController).noquote() << "Failed to make call: " + telephonyFailureText(failure);
    std::rethrow_exception(failure);
}

void SipController::answer()
{
    // A second press while an answer is under way does nothing.
    if (m_answerInFlight || state().isAnswering)
        return;
    const auto session = state().currentSession;
    if (!session)
        return;
    // An inbound call already shown as Active can still be answered as long as the service has not
    // confirmed it: Active and unconfirmed goes on, Active and confirmed is skipped, and an
    // outbound call is skipped in either status.
    const bool answerable = session->direction == CallDirection::Inbound
        && (session->status == CallStatus::Ringing
            || (session->status == CallStatus::Active
                && !m_services.sipService->isSipConfirmed(session->id)));
    if (!answerable) {
        qCDebug(lcSipController).noquote()
            << QStringLiteral("SIP: Call not answerable (status: %1, direction: %2), skipping answer")
                   .arg(toString(session->status), toString(session->direction));
        return;
    }
    qCDebug(lcSipController).noquote() << "SIP: Answering call" << session->id;
    // Raised before the service is called, so a report of the call becoming active during answer()
    // has a flag to clear.
    m_answerInFlight = true;
    change({ .isAnswering = true });
    m_services.sipService->answer(session->id);
    m_answerGuardTimer.start(m_timings.answerGuard);
}

void SipController::cancelAnswerGuard()
{
    m_answerGuardTimer.stop();
}

bool SipController::hangup(const QString &source, int incomingRejectStatusCode)
{
    // The call the screens show, which is not always the engine's current call (a waiting call).
    const auto shown = state().currentSession;
    const auto signal = m_services.sipService->hangupCurrentCall(
        incomingRejectStatusCode, shown ? std::optional(shown->id) : std::nullopt);
    if (!signal) {
        qCDebug(lcSipController).noquote()
            << "SIP: Hangup requested from " + source + " but no active SIP call object was available";
        return false;
    }
    qCDebug(lcSipController).noquote() << "SIP: Hangup requested from " + source + " for session "
            + (shown ? shown->id : QStringLiteral("null")) + " using " + toString(*signal);
    // With nothing shown the id is empty, so a second call that rings inbound keeps its tone.
    if (!anotherCallRingsIn(shown ? shown->id : QString()))
        m_services.ringtoneService->stop();
    return true;
}

void SipController::answerCall(const QString &id)
{
    const auto &shown = state().currentSession;
    const auto &second = state().consultSession;
    if (shown && shown->id == id) {
        answer();
    } else if (second && second->id == id && second->direction == CallDirection::Inbound
        && second->status == CallStatus::Ringing) {
        qCDebug(lcSipController).noquote() << "SIP: Answering second call" << id;
        m_services.sipService->answer(id);
    }
    // The engine now acts on the answered call and keeps the other one as the second call.
    const auto current = m_services.sipService->currentSession();
    // Until the service has made the answered call its current one, the state stays as it is and
    // later call events update it.
    if (!current || current->id != id)
        return;
    const auto other = m_services.sipService->consultSession();
    // An empty consultSession alone would not remove the old second call, so the clear flag is set
    // when the service has none.
    change({ .currentSession = current, .consultSession = other, .clearConsultSession = !other });
}

bool SipController::hangupCall(const QString &id, const QString &source)
{
    // The id aims the hangup at this call, whichever one is shown; 486 is the SIP status Busy
    // Here, used if an incoming call is being rejected.
    if (!m_services.sipService->hangupCurrentCall(486, id)) {
        qCDebug(lcSipController).noquote()
            << "SIP: Hangup requested from " + source + " but call " + id + " was not found";
        return false;
    }
    qCDebug(lcSipController).noquote() << "SIP: Hangup requested from " + source + " for session " + id;
    // A waiting call still ringing keeps its tone.
    if (!anotherCallRingsIn(id))
        m_services.ringtoneService->stop();
    return true;
}

void SipController::toggleHold()
{
    m_services.sipService->toggleHold();
}

void SipController::toggleMute()
{
    m_services.sipService->toggleMute();
}

QCoro::Task<void> SipController::toggleSpeaker()
{
    const auto service = m_services.sipService;
    co_await service->toggleSpeaker();
}

void SipController::sendDtmf(const QString &digit)
{
    const auto &session = state().currentSession;
    // Digits are dropped, not queued, in any status but Active, so one pressed while the call
    // still rings is not sent later.
    if (!session || session->status != CallStatus::Active) {
        qCDebug(lcSipController).noquote() << "SIP: sendDtmf ignored - no active call (status: "
                + (session ? toString(session->status) : QStringLiteral("null")) + ")";
        return;
    }
    m_services.sipService->sendDtmf(digit);
}

} // namespace olvex
