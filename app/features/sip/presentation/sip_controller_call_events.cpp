#include "sip_controller.h"

#include "call_ringtone.h"
#include "sip_controller_log.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/calls/presentation/providers/ringtone_service.h"
#include "features/sip/data/call_quality_monitor.h"
#include "features/sip/data/sip_service.h"

namespace olvex {

void SipController::onIncomingCall(const CallSession &session)
{
    if (m_lastIncomingCallId == session.id) {
        qCDebug(lcSipController).noquote() << "SIP: Ignoring duplicate incoming call" << session.id;
        return;
    }
    m_lastIncomingCallId = session.id;
    m_endedCallTimer.stop();
    change({ .currentSession = session, .clearEndedCall = true });
    m_services.ringtoneService->play(RingtoneType::Incoming);
}

void SipController::onCallStateChanged(const CallSession &session)
{
    const auto primary = m_services.sipService->currentSession();
    const auto consult = m_services.sipService->consultSession();
    const bool isPrimary = primary && primary->id == session.id;
    const bool isConsult = consult && consult->id == session.id;
    // The shown call ending with a reason to tell stays in view with it for a moment; a new
    // call replaces what was told about the last one.
    const bool tell = isPrimary && session.status == CallStatus::Ended && session.endReason;
    if (isPrimary) {
        m_endedCallTimer.stop();
        change({ .currentSession = session, .endedCall = tell ? std::optional(session) : std::nullopt,
            .clearEndedCall = !tell });
    } else if (isConsult) {
        change({ .consultSession = session });
    }
    if (tell)
        m_endedCallTimer.start(m_timings.endReasonShown);

    handleRingtoneForCallState(session);

    if (session.status == CallStatus::Active && isPrimary) {
        cancelAnswerGuard();
        m_answerInFlight = false;
        change({ .isAnswering = false });
        if (!session.serverCallUuid && !m_fetchingServerCallUuid)
            fetchServerCallUuid(session);
        if (session.direction == CallDirection::Inbound)
            reportCallAnswered(session);
        startQualityMonitoring(session);
    }

    if (session.status == CallStatus::Ended) {
        qCDebug(lcSipController).noquote() << QStringLiteral("SIP: Call ended - sessionId: %1, isPrimary: %2, isConsult: %3")
                                                  .arg(session.id, isPrimary ? "true" : "false", isConsult ? "true" : "false");
        // A second call ending (a declined waiting call, a consultation) leaves the call still up
        // as it was: shown, monitored, on its speaker route.
        const std::optional<CallSession> stillUp = isPrimary ? std::nullopt : primary;
        cancelAnswerGuard();
        if (!stillUp)
            m_services.qualityMonitor->stop();
        clearCallState(!stillUp);
        if (isConsult)
            change({ .clearConsultSession = true });
        const auto &shown = state().currentSession;
        if (stillUp && shown && shown->id == session.id)
            change({ .currentSession = stillUp });
        else if (isPrimary || (shown && shown->id == session.id))
            change({ .clearCurrentSession = true });
        QTimer::singleShot(m_timings.recentCallsRefreshDelay, this, [this] {
            try {
                m_container.read(recentCallsProvider).refresh();
            } catch (const std::exception &e) {
                qCDebug(lcSipController).noquote() << "Recent calls refresh failed:" << e.what();
            }
        });
    }
}

void SipController::handleRingtoneForCallState(const CallSession &session)
{
    RingtoneService &ringtone = *m_services.ringtoneService;
    const bool ringBackPlaying = ringtone.currentType() == RingtoneType::Outgoing && ringtone.isPlaying();
    switch (ringtoneStepFor(session.status, session.direction, ringBackPlaying)) {
    case RingtoneStep::PlayRingBack:
        ringtone.play(RingtoneType::Outgoing);
        break;
    case RingtoneStep::Stop:
        ringtone.stop();
        break;
    case RingtoneStep::Keep:
        break;
    }
}

void SipController::clearCallState(bool lastCall)
{
    cancelAnswerGuard();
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
