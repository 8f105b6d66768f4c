#include "sip_controller.h"

#include "call_ringtone.h"
#include "sip_controller_log.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/calls/presentation/providers/ringtone_service.h"
#include "features/sip/data/call_quality_monitor.h"
#include "features/sip/data/sip_service.h"

namespace olvex {

namespace {
bool ringsInbound(const CallSession &s)
{
    return s.direction == CallDirection::Inbound && s.status == CallStatus::Ringing;
}
} // namespace

void SipController::onIncomingCall(const CallSession &session)
{
    if (m_lastIncomingCallId == session.id) {
        qCDebug(lcSipController).noquote() << "SIP: Ignoring duplicate incoming call" << session.id;
        return;
    }
    m_lastIncomingCallId = session.id;
    // A call ringing in beside one in progress waits beside it: the call talked on keeps the
    // screen and its controls.
    const auto current = m_services.sipService->currentSession();
    if (current && current->id != session.id && current->status != CallStatus::Ended) {
        change({ .consultSession = session, .clearEndedSecondCall = true });
    } else {
        m_endedCallTimer.stop();
        change({ .currentSession = session, .clearEndedCall = true });
    }
    m_services.ringtoneService->play(RingtoneType::Incoming);
}

void SipController::onCallStateChanged(const CallSession &session)
{
    const auto primary = m_services.sipService->currentSession();
    const auto consult = m_services.sipService->consultSession();
    const bool isPrimary = primary && primary->id == session.id;
    const bool isConsult = consult && consult->id == session.id;
    const bool ended = session.status == CallStatus::Ended;
    const std::optional<CallSession> other = isPrimary ? consult : primary;
    const std::optional<CallSession> stillUp
        = other && other->status != CallStatus::Ended ? other : std::nullopt;
    // The engine makes the second call current once this report returns: it is shown at once in
    // place of the one that ended, ringing, monitored and on its route as before.
    const std::optional<CallSession> promoted = isPrimary && ended ? stillUp : std::nullopt;
    // The shown call ending with a reason to tell stays in view with it for a moment; a new
    // call replaces what was told about the last one.
    const bool tell = isPrimary && ended && session.endReason && !promoted;
    if (isPrimary && !promoted) {
        m_endedCallTimer.stop();
        change({ .currentSession = session,
            .endedCall = tell ? std::optional(session) : std::nullopt,
            .clearEndedCall = !tell });
    } else if (isConsult) {
        change({ .consultSession = session, .clearEndedSecondCall = true });
    }
    if (tell)
        m_endedCallTimer.start(m_timings.endReasonShown);

    handleRingtoneForCallState(session);

    if (session.status == CallStatus::Active && isPrimary)
        followActiveCall(session);

    if (ended)
        followEndedCall(session, isPrimary, isConsult, stillUp);
}

void SipController::followActiveCall(const CallSession &session)
{
    cancelAnswerGuard();
    m_answerInFlight = false;
    change({ .isAnswering = false });
    if (!session.serverCallUuid && !m_fetchingServerCallUuid)
        fetchServerCallUuid(session);
    if (session.direction == CallDirection::Inbound)
        reportCallAnswered(session);
    startQualityMonitoring(session);
}

void SipController::followEndedCall(
    const CallSession &session, bool isPrimary, bool isConsult, const std::optional<CallSession> &stillUp)
{
    qCDebug(lcSipController).noquote()
        << QStringLiteral("SIP: Call ended - sessionId: %1, isPrimary: %2, isConsult: %3")
               .arg(session.id, isPrimary ? "true" : "false", isConsult ? "true" : "false");
    // A second call ending (a declined waiting call, a consultation) leaves the call still up
    // as it was: shown, monitored, on its speaker route. A promoted call keeps them too, but the
    // ended call's monitoring ends with it.
    const std::optional<CallSession> promoted = isPrimary ? stillUp : std::nullopt;
    cancelAnswerGuard();
    if (!stillUp || promoted)
        m_services.qualityMonitor->stop();
    clearCallState(!stillUp, anotherCallRingsIn(session.id));
    if (!stillUp)
        change({ .clearEndedSecondCall = true });
    // The room is left when its call ends, or with the last call (a merge sent the user's own
    // calls there and left the user out).
    if (state().conferenceRoom && (!stillUp || session.remoteNumber == *state().conferenceRoom))
        change({ .clearConferenceRoom = true });
    // A consultation's transfer mark lasts as long as the consultation.
    if (m_consulting && (isConsult || promoted)) {
        m_consulting = false;
        change({ .isTransferring = false, .clearTransferStatus = true });
    }
    if (isConsult) {
        // A second call that failed says why beside the call still up, as a plain call would.
        const bool tell = session.endReason && stillUp;
        change({ .endedSecondCall = tell ? std::optional(session) : std::nullopt,
            .clearConsultSession = true,
            .clearEndedSecondCall = !tell });
        if (tell)
            m_endedSecondCallTimer.start(m_timings.endReasonShown);
    }
    const auto &shown = state().currentSession;
    if (promoted) {
        m_endedCallTimer.stop();
        m_lastIncomingCallId = ringsInbound(*promoted) ? std::optional(promoted->id) : std::nullopt;
        change({ .currentSession = promoted, .clearConsultSession = true, .clearEndedCall = true });
        // Its media becomes the engine's current connection only once this report has returned.
        if (promoted->status == CallStatus::Active) {
            QTimer::singleShot(0, this, [this, id = promoted->id] {
                const auto now = m_services.sipService->currentSession();
                if (now && now->id == id && now->status == CallStatus::Active)
                    followActiveCall(*now);
            });
        }
    } else if (stillUp && shown && shown->id == session.id) {
        change({ .currentSession = stillUp });
    } else if (isPrimary || (shown && shown->id == session.id)) {
        change({ .clearCurrentSession = true });
    }
    QTimer::singleShot(m_timings.recentCallsRefreshDelay, this, [this] {
        try {
            m_container.read(recentCallsProvider).refresh();
        } catch (const std::exception &e) {
            qCDebug(lcSipController).noquote() << "Recent calls refresh failed:" << e.what();
        }
    });
}

bool SipController::anotherCallRingsIn(const QString &id) const
{
    for (const auto &s : { state().currentSession, state().consultSession }) {
        if (s && s->id != id && ringsInbound(*s))
            return true;
    }
    return false;
}

void SipController::handleRingtoneForCallState(const CallSession &session)
{
    RingtoneService &ringtone = *m_services.ringtoneService;
    const bool ringBackPlaying = ringtone.isCurrent(RingtoneType::Outgoing) && ringtone.isPlaying();
    switch (ringtoneStepFor(session.status, session.direction, ringBackPlaying,
        anotherCallRingsIn(session.id), ringtone.isCurrent(RingtoneType::Incoming))) {
    case RingtoneStep::PlayRingBack:
        ringtone.play(RingtoneType::Outgoing);
        break;
    case RingtoneStep::PlayRing:
        ringtone.play(RingtoneType::Incoming);
        break;
    case RingtoneStep::Stop:
        ringtone.stop();
        break;
    case RingtoneStep::Keep:
        break;
    }
}

void SipController::clearCallState(bool lastCall, bool keepRinging)
{
    cancelAnswerGuard();
    if (!keepRinging)
        m_services.ringtoneService->stop();
    if (lastCall) {
        m_services.qualityMonitor->stop();
        m_services.sipService->resetSpeakerOnCallEnd();
    }
    m_answerInFlight = false;
    m_lastIncomingCallId.reset();
    m_fetchingServerCallUuid = false;
    ++m_pollGeneration;
    change({ .isAnswering = false });
}

} // namespace olvex
