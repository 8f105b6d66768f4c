#include "sip_call.h"

#include "transaction_layer.h"
#include "ua_core.h"

namespace olvex::sipua {

// Ending a call in any state: when asked, or because the agent stops or lost its transport.

void SipCall::terminate(const TerminateOptions &options)
{
    if (isOver())
        return;
    const QString cause = options.cause;
    switch (m_state) {
    case SessionState::WaitingForAnswer:
    case SessionState::Answered:
        reject(options);
        return;
    case SessionState::WaitingForAck:
        // No BYE before the ACK (RFC 3261 section 15): it goes when the ACK arrives, or when none came in
        // 64*T1.
        m_byeAfterAck = true;
        finish(
            CallStateKind::Ended, Originator::Local, cause.isEmpty() ? QStringLiteral("Terminated") : cause);
        return;
    case SessionState::Confirmed:
        sendBye();
        finish(
            CallStateKind::Ended, Originator::Local, cause.isEmpty() ? QStringLiteral("Terminated") : cause);
        return;
    case SessionState::None:
        m_state = SessionState::Canceled;
        finish(
            CallStateKind::Failed, Originator::Local, cause.isEmpty() ? QStringLiteral("Canceled") : cause);
        return;
    case SessionState::InviteSent:
    case SessionState::ProvisionalResponseReceived:
        if (m_cancelRequested)
            return;
        m_cancelRequested = true;
        // CANCEL only after a provisional response; the answer to the INVITE then ends the call.
        if (!m_confirming) {
            if (m_inviteTx && m_inviteTx->state() == InviteTransactionState::Proceeding)
                sendCancel();
            else
                m_cancelPending = true;
        }
        m_cancelGuard.start(m_core->settings().t1 * 64);
        return;
    case SessionState::Canceled:
    case SessionState::Terminated:
        return;
    }
}

void SipCall::shutDown(bool signal)
{
    if (isOver()) {
        if (signal && m_byeAfterAck)
            sendBye();
        m_byeAfterAck = false;
        m_retransmitTimer.stop();
        m_ackTimer.stop();
        releaseWhenQuiet();
        return;
    }
    const bool established = isEstablished();
    if (signal) {
        if (m_state == SessionState::WaitingForAnswer || m_state == SessionState::Answered) {
            if (m_inviteServer && !m_inviteServer->isFinal())
                m_inviteServer->respond(inviteResponse(480));
        } else if (m_state == SessionState::InviteSent
            || m_state == SessionState::ProvisionalResponseReceived) {
            if (m_inviteTx && m_inviteTx->state() == InviteTransactionState::Calling)
                m_inviteTx->abandon(); // nothing to CANCEL yet, and no time to wait for it
            else
                sendCancel();
        } else if (established) {
            sendBye();
        }
    }
    if (!m_incoming && !established)
        m_state = SessionState::Canceled;
    finish(established ? CallStateKind::Ended : CallStateKind::Failed,
        signal ? Originator::Local : Originator::System,
        signal ? QStringLiteral("Terminated") : QStringLiteral("Connection Error"));
}

void SipCall::sendBye()
{
    if (!m_dialog)
        return;
    auto bye = m_dialog->makeRequest(QStringLiteral("BYE"), m_dialog->nextCseq());
    if (!bye)
        return;
    m_core->addCommonHeaders(*bye);
    QPointer<SipCall> self(this);
    m_core->send(std::move(*bye), { .nextCseq = [self] { return self ? self->nextDialogCseq() : 0; } });
}

} // namespace olvex::sipua
