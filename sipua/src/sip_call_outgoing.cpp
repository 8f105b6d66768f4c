/*
 * Places a call and carries it to a confirmed or failed end. outgoing() returns the new call at
 * once; a timer then creates the offer and sendInvite() sends it. onInviteResponse() sorts the
 * responses: provisional ones build the early dialog and may bring an early answer, a 2xx goes to
 * onInvite2xx(), and the rest end the call. m_confirming, m_lastAck and m_remoteAnswerApplied
 * record how far the answer has come, so that repeated and forked responses are told apart. Each
 * 2xx is acknowledged, even when the call is then closed with a BYE.
 */
#include "sip_call.h"

#include "olvex/sipua/sip_error.h"
#include "sdp_text.h"
#include "sip_log.h"
#include "transaction_layer.h"
#include "ua_core.h"

namespace olvex::sipua {

// Our INVITE: its offer, its responses with their answer, the ACK of a 2xx and the CANCEL.

SipCall *SipCall::outgoing(
    UaCore *core, const QString &targetUri, const QString &remoteUser, const QStringList &extraHeaders)
{
    // Media comes first, so a failure throws before a call object exists.
    std::unique_ptr<MediaSession> media = createMedia(core);
    if (!media)
        throw SipError(QStringLiteral("Media unavailable"));
    auto *call = new SipCall(core, false, std::move(media));
    call->m_callId = UaCore::newCallId();
    call->m_localTag = UaCore::newTag();
    call->m_id = call->m_callId + call->m_localTag;
    call->m_targetUri = targetUri;
    call->m_remoteUser = remoteUser;
    call->m_extraHeaders = extraHeaders;
    // The zero timer fires from the event loop, after the caller has the pointer and can connect
    // its listeners. It is bound to the call and is dropped if the call is deleted first.
    QTimer::singleShot(0, call, [call] {
        if (call->m_initiated)
            return;
        // The media starts first: what the listeners do on this thread for the new call then
        // overlaps the pipeline's start instead of delaying it.
        QPointer<SipCall> self(call);
        call->offerAndInvite();
        // offerAndInvite() may fail before its first wait and finish the call, so the call is
        // checked again before it is announced.
        if (self && !call->m_initiated)
            call->report(CallStateKind::CallInitiation, Originator::Local);
    });
    return call;
}

QCoro::Task<> SipCall::offerAndInvite()
{
    QPointer<SipCall> self(this);
    QString offer;
    try {
        offer = co_await m_media->createOffer(MediaDirection::SendRecv);
    } catch (const std::exception &error) {
        if (self && !self->isOver()) {
            qCWarning(lcSip) << "No local offer:" << maskNumbers(QString::fromUtf8(error.what()));
            self->finish(CallStateKind::Failed, Originator::Local, QStringLiteral("Bad Media Description"));
        }
        co_return;
    }
    if (self && !self->isOver())
        self->sendInvite(offer);
}

void SipCall::sendInvite(const QString &offer)
{
    auto request = SipMessage::request(QStringLiteral("INVITE"), m_targetUri);
    if (!request) {
        finish(CallStateKind::Failed, Originator::Local, QStringLiteral("Invalid target"));
        return;
    }
    m_core->addCommonHeaders(*request);
    NameAddr from = m_core->localIdentity();
    from.setParam(QStringLiteral("tag"), m_localTag);
    request->addHeader(QStringLiteral("From"), from.toString());
    // The To header has no tag yet; the far end adds one, and that tag identifies the dialog
    // later.
    request->addHeader(QStringLiteral("To"), NameAddr { {}, m_targetUri, {} }.toString());
    request->addHeader(QStringLiteral("Call-ID"), m_callId);
    request->setCseq(++m_localCseq, QStringLiteral("INVITE"));
    request->addHeader(QStringLiteral("Contact"), QLatin1Char('<') + m_core->contactUri() + QLatin1Char('>'));
    request->addHeader(QStringLiteral("Allow"), UaCore::allowedMethods());
    for (const QString &line : std::as_const(m_extraHeaders))
        request->addHeaderLine(line);
    request->setBody(offer.toUtf8(), sdp::contentType);
    m_state = SessionState::InviteSent;
    QPointer<SipCall> self(this);
    m_core->send(std::move(*request),
        { .sent =
                [self](ClientTransaction *transaction) {
                    if (!self)
                        return;
                    self->m_inviteTx = transaction;
                    // The ACK and the dialog are built from this copy, so it must hold the CSeq
                    // and credentials of the request that was really sent.
                    self->m_inviteRequest = transaction->request().clone();
                    self->m_hadInviteTransaction = true;
                },
            .nextCseq = [self] { return self ? ++self->m_localCseq : 0; },
            .onResponse =
                [self](const SipMessage &response) {
                    if (self)
                        self->onInviteResponse(response);
                } });
    report(CallStateKind::Connecting, Originator::Local);
}

void SipCall::onInviteResponse(const SipMessage &response)
{
    const int code = response.statusCode();
    if (code < 200) {
        // A CANCEL may not go out before a provisional response (RFC 3261 section 9.1), so one
        // asked for earlier waits in m_cancelPending. The exchange makes sure it is sent once.
        if (std::exchange(m_cancelPending, false))
            sendCancel();
        // A 100 or a response without a To tag creates no dialog and is not reported.
        if (isOver() || m_cancelRequested || code == 100 || response.toTag().isEmpty())
            return;
        // Another tag means that another fork is answering, and the early dialog then follows the
        // latest one.
        if (!m_dialog || m_dialog->remoteTag != response.toTag())
            m_dialog = Dialog::asUac(*m_inviteRequest, response);
        m_state = SessionState::ProvisionalResponseReceived;
        if (!m_remoteAnswerApplied && response.contentType() == sdp::contentType
            && !response.body().isEmpty()) {
            // Set before the media has finished, so that a second provisional response with SDP
            // does not apply an answer again.
            m_remoteAnswerApplied = true;
            applyEarlyAnswer(QString::fromUtf8(response.body()));
        }
        report(CallStateKind::Progress, Originator::Remote, {}, {}, code, response.reasonPhrase());
        return;
    }
    if (code < 300) {
        onInvite2xx(response);
        return;
    }
    if (isOver())
        return;
    // The failure that follows our CANCEL, normally a 487, counts as our own act and not as a
    // refusal by the far end.
    const bool canceled = m_cancelRequested;
    m_state = canceled ? SessionState::Canceled : SessionState::Terminated;
    finish(CallStateKind::Failed, canceled ? Originator::Local : Originator::Remote,
        canceled ? QStringLiteral("Canceled") : failureCause(code), code, response.reasonPhrase());
}

void SipCall::onInvite2xx(const SipMessage &response)
{
    // The first 2xx wins. m_confirming covers the time while its answer is applied, m_lastAck the
    // time after its ACK. A repeat during the first phase is ignored, as there is no ACK to send
    // again yet.
    if (m_confirming || m_lastAck) {
        if (m_dialog && response.toTag() == m_dialog->remoteTag) {
            if (m_lastAck)
                m_core->transmit(*m_lastAck); // a retransmission: the ACK was lost
        } else {
            ackAndByeOtherFork(response);
        }
        return;
    }
    // Requests sent in the early dialog have used up CSeq numbers already.
    const quint32 usedCseq = m_dialog && m_dialog->remoteTag == response.toTag() ? m_dialog->localCseq : 0;
    m_dialog = Dialog::asUac(*m_inviteRequest, response);
    // If the early dialog had reached 3 and the new one starts at 1, 3 is kept, so that the next
    // request does not reuse a number.
    m_dialog->localCseq = std::max(m_dialog->localCseq, usedCseq);
    if (const auto to = response.to())
        m_remoteDisplayName = to->displayName;
    if (isOver() || m_cancelRequested) {
        // Our CANCEL lost the race with the answer.
        sendAck(*m_dialog, *m_inviteRequest);
        sendBye();
        m_state = SessionState::Canceled;
        finish(CallStateKind::Failed, Originator::Local, QStringLiteral("Canceled"));
        return;
    }
    if (m_remoteAnswerApplied) {
        completeAnswer();
        return;
    }
    // Our INVITE carried the offer, so a 2xx without SDP leaves the call with no answer to work
    // with.
    if (response.contentType() != sdp::contentType || response.body().isEmpty()) {
        sendAck(*m_dialog, *m_inviteRequest);
        sendBye();
        finish(CallStateKind::Failed, Originator::Remote, QStringLiteral("Missing SDP"));
        return;
    }
    m_confirming = true;
    applyFinalAnswer(QString::fromUtf8(response.body()));
}

QCoro::Task<> SipCall::applyEarlyAnswer(QString answer)
{
    QPointer<SipCall> self(this);
    try {
        co_await m_media->setRemoteAnswer(answer);
    } catch (const std::exception &error) {
        if (self) {
            qCDebug(lcSip) << "Early answer refused:" << error.what();
            self->m_remoteAnswerApplied = false; // the final answer gets its own try
        }
    }
}

QCoro::Task<> SipCall::applyFinalAnswer(QString answer)
{
    QPointer<SipCall> self(this);
    QString failure;
    try {
        co_await m_media->setRemoteAnswer(answer);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    self->m_confirming = false;
    // The call may have been cancelled or ended while the media worked on the answer. The 2xx
    // still needs its ACK before the BYE, and a cancel takes precedence when the cause is chosen.
    if (!failure.isEmpty() || self->isOver() || self->m_cancelRequested) {
        self->sendAck(*self->m_dialog, *self->m_inviteRequest);
        self->sendBye();
        if (!failure.isEmpty())
            qCWarning(lcSip) << "Remote answer refused:" << maskNumbers(failure);
        self->m_state = self->m_cancelRequested ? SessionState::Canceled : SessionState::Terminated;
        self->finish(CallStateKind::Failed, Originator::Local,
            self->m_cancelRequested ? QStringLiteral("Canceled") : QStringLiteral("Bad Media Description"));
        co_return;
    }
    self->m_remoteAnswerApplied = true;
    self->completeAnswer();
}

void SipCall::completeAnswer()
{
    sendAck(*m_dialog, *m_inviteRequest);
    m_state = SessionState::Confirmed;
    QPointer<SipCall> self(this);
    report(CallStateKind::Accepted, Originator::Remote);
    // A listener of Accepted may hang up or delete the call, in which case Confirmed is not
    // reported.
    if (self && !isOver())
        report(CallStateKind::Confirmed, Originator::Local);
}

// The ACK repeats the CSeq number of its INVITE instead of taking a new one. It goes through
// transmit() and not send(), because the ACK of a 2xx gets no response.
void SipCall::sendAck(const Dialog &dialog, const SipMessage &invite)
{
    auto ack = dialog.makeRequest(QStringLiteral("ACK"), invite.cseqNumber());
    if (!ack)
        return;
    m_core->addCommonHeaders(*ack);
    // The ACK of a 2xx carries the credentials its INVITE was accepted with.
    for (const QString &name : { QStringLiteral("Authorization"), QStringLiteral("Proxy-Authorization") }) {
        for (const QString &value : invite.headerValues(name))
            ack->addHeader(name, value);
    }
    m_core->transmit(*ack);
    // The address comparison keeps the ACK of another fork from replacing the one that is repeated
    // for our own dialog.
    if (m_dialog && &dialog == &*m_dialog)
        m_lastAck = std::move(ack);
}

void SipCall::ackAndByeOtherFork(const SipMessage &response)
{
    Dialog fork = Dialog::asUac(*m_inviteRequest, response);
    sendAck(fork, *m_inviteRequest);
    if (auto bye = fork.makeRequest(QStringLiteral("BYE"), fork.nextCseq())) {
        m_core->addCommonHeaders(*bye);
        m_core->send(std::move(*bye), {});
    }
}

// The headers are copied from the INVITE because the far end finds the request to cancel by its
// Via branch and CSeq number. Outside Proceeding there is either no provisional response yet or
// already a final one. The call itself ends through the final response to the INVITE.
void SipCall::sendCancel()
{
    if (!m_inviteTx || m_inviteTx->state() != InviteTransactionState::Proceeding)
        return;
    const SipMessage &invite = m_inviteTx->request();
    auto cancel = SipMessage::request(QStringLiteral("CANCEL"), invite.requestUri());
    if (!cancel)
        return;
    cancel->addHeader(QStringLiteral("Via"), invite.header(QStringLiteral("via")));
    cancel->addHeader(QStringLiteral("Max-Forwards"), QStringLiteral("70"));
    cancel->addHeader(QStringLiteral("From"), invite.header(QStringLiteral("from")));
    cancel->addHeader(QStringLiteral("To"), invite.header(QStringLiteral("to")));
    cancel->addHeader(QStringLiteral("Call-ID"), invite.callId());
    cancel->setCseq(invite.cseqNumber(), QStringLiteral("CANCEL"));
    for (const QString &route : invite.headerValues(QStringLiteral("route")))
        cancel->addHeader(QStringLiteral("Route"), route);
    m_core->send(std::move(*cancel), {});
}

// Only the ACK is repeated here; state and media stay untouched, and a 2xx with another tag is
// ignored.
void SipCall::receiveLate2xx(const SipMessage &response)
{
    if (m_dialog && m_lastAck && response.toTag() == m_dialog->remoteTag)
        m_core->transmit(*m_lastAck);
}

} // namespace olvex::sipua
