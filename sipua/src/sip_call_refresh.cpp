#include "sip_call.h"

#include "sip_log.h"
#include "ua_core.h"

namespace olvex::sipua {

using namespace std::chrono_literals;

// Calls that outlive the loss of the SIP transport.

namespace {

// Waits before each new try of a refresh that did not get through: the far end registers again on a
// schedule of its own, up to half a minute after us.
constexpr std::chrono::milliseconds refreshRetryDelays[] = { 2s, 4s, 8s, 16s };

} // namespace

void SipCall::transportLost()
{
    // Our 2xx carried the answer, so the media is up; its ACK can no longer come.
    const bool answered = m_state == SessionState::WaitingForAck && !m_offerIn2xx;
    if (isOver() || (m_state != SessionState::Confirmed && !answered)) {
        shutDown(/*signal=*/false);
        return;
    }
    // The transactions went with the transport: nothing is waiting for an answer any more.
    m_retransmitTimer.stop();
    m_ackTimer.stop();
    m_unacked2xx.reset();
    m_byeAfterAck = false;
    m_reoffering = false;
    m_answeringReinvite = false;
    m_renegotiatePending = false;
    m_refreshRetry.stop();
    m_refreshAttempts = 0;
    m_refreshPending = true;
    qCDebug(lcSip) << "Call" << m_id << "kept while the SIP connection is down";
    if (answered) {
        m_state = SessionState::Confirmed;
        report(CallStateKind::Confirmed, Originator::System);
    }
}

void SipCall::refreshAfterReconnect()
{
    if (isOver() || !m_refreshPending)
        return;
    renegotiate();
}

void SipCall::refreshFailed(int statusCode)
{
    qCDebug(lcSip) << "Call" << m_id << "target refresh failed:" << statusCode;
    // Not sent at all: the next registration tries again.
    if (m_core->transportState() != TransportState::Connected)
        return;
    if (statusCode != 481 && m_refreshAttempts < int(std::size(refreshRetryDelays))) {
        m_refreshRetry.start(refreshRetryDelays[m_refreshAttempts++]);
        return;
    }
    // The far end cannot be reached any more, nor can it reach us: the call cannot be kept.
    sendBye();
    finish(CallStateKind::Ended, Originator::System, QStringLiteral("Connection Error"));
}

} // namespace olvex::sipua
