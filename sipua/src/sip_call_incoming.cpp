/*
 * Takes an INVITE from the far end through to a confirmed call or a refusal. incoming() vets the
 * request and builds the call, then ring() reports it from the event loop, and answer() starts
 * acceptInvite(), whose 200 stays outstanding until receiveAck() or onNoAck() settles it. m_state
 * decides which of these steps may still run, so a CANCEL or a rejection overtakes an answer in
 * preparation. Reports and awaits can let other code end or delete the call, hence the QPointer
 * and isOver() tests after them.
 */
#include "sip_call.h"

#include "olvex/sipua/reason_phrase.h"
#include "sdp_text.h"
#include "sip_log.h"
#include "transaction_layer.h"
#include "ua_core.h"

namespace olvex::sipua {

// An INVITE from the far end: its checks, the ringing, our answer and its 2xx until the ACK, a CANCEL.

SipCall *SipCall::incoming(UaCore *core, ServerTransaction *invite)
{
    const SipMessage &request = invite->request();
    // Our answer is SDP: a caller that accepts no SDP cannot take it.
    const QStringList accepted = request.headerValues(QStringLiteral("accept"));
    const bool acceptsSdp
        = accepted.isEmpty() || std::any_of(accepted.cbegin(), accepted.cend(), [](const QString &type) {
              const QString t = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
              return t == sdp::contentType || t == QLatin1String("application/*")
                  || t == QLatin1String("*/*");
          });
    if (!acceptsSdp) {
        SipMessage response = invite->makeResponse(406);
        response.addHeader(QStringLiteral("Accept"), sdp::contentType);
        invite->respond(response);
        return nullptr;
    }
    // Without an offer we make one in our 2xx; an offer must be SDP with audio.
    const QString body = QString::fromUtf8(request.body());
    if (!body.isEmpty() && request.contentType() != sdp::contentType) {
        SipMessage response = invite->makeResponse(415);
        response.addHeader(QStringLiteral("Accept"), sdp::contentType);
        invite->respond(response);
        return nullptr;
    }
    if (!body.isEmpty() && !sdp::keepAudioOnly(body).hasAudio) {
        invite->respond(488);
        return nullptr;
    }
    // Made before the call object, so a failure needs only the 480 and leaves no call to undo.
    std::unique_ptr<MediaSession> media = createMedia(core);
    if (!media) {
        invite->respond(480);
        return nullptr;
    }
    auto *call = new SipCall(core, true, std::move(media));
    call->m_inviteServer = invite;
    call->m_hadInviteTransaction = true;
    // A copy of our own, because inviteResponse() reads the Record-Route headers from it later.
    call->m_inviteRequest = request.clone();
    call->m_callId = request.callId();
    // The dialog and our responses must carry the same To tag, so the transaction's tag is taken
    // over here.
    call->m_localTag = invite->toTag();
    call->m_id = call->m_callId + request.fromTag();
    call->m_dialog = Dialog::asUas(request, call->m_localTag);
    // A missing or unreadable From does not refuse the call; the remote user is just left empty.
    const NameAddr from = request.from().value_or(NameAddr {});
    const auto uri = parseUri(from.uri);
    call->m_remoteUser = uri ? uri->user : QString();
    call->m_remoteDisplayName = from.displayName;
    call->m_remoteOffer = body;
    call->m_state = SessionState::WaitingForAnswer;
    invite->respond(100);
    // Deferred to the event loop so that the caller has the returned pointer before the first
    // report. With the call as context, the ringing is dropped if the call is deleted first.
    QTimer::singleShot(0, call, &SipCall::ring);
    return call;
}

void SipCall::ring()
{
    if (isOver())
        return;
    QPointer<SipCall> self(this);
    report(CallStateKind::CallInitiation, Originator::Remote);
    // The listener may have answered or rejected it already.
    if (!self || isOver() || !m_inviteServer || m_state != SessionState::WaitingForAnswer)
        return;
    m_inviteServer->respond(inviteResponse(180));
    report(CallStateKind::Progress, Originator::Local);
}

void SipCall::answer()
{
    if (!m_incoming || m_state != SessionState::WaitingForAnswer)
        return;
    // Set before the report, so a listener that calls answer() again from it returns at the check
    // above.
    m_state = SessionState::Answered;
    QPointer<SipCall> self(this);
    report(CallStateKind::Connecting, Originator::Local);
    if (self && !isOver())
        acceptInvite();
}

QCoro::Task<QString> SipCall::describeFor2xx(QString remoteOffer)
{
    if (remoteOffer.isEmpty())
        co_return co_await m_media->createOffer(
            m_localHold ? MediaDirection::SendOnly : MediaDirection::SendRecv);
    // The media session sees only the audio part. The other sections are put back as rejected
    // afterwards, since an SDP answer needs a media section for each one in the offer.
    const sdp::AudioOnlyOffer offer = sdp::keepAudioOnly(remoteOffer);
    const QString answer = co_await m_media->createAnswer(
        offer.sdp, sdp::answerDirection(sdp::audioDirection(offer.sdp), m_localHold));
    co_return sdp::withRejectedSections(answer, offer);
}

QCoro::Task<> SipCall::acceptInvite()
{
    QPointer<SipCall> self(this);
    const QString offer = m_remoteOffer;
    QString description;
    try {
        description = co_await describeFor2xx(offer);
    } catch (const std::exception &error) {
        if (self && !self->isOver()) {
            qCWarning(lcSip) << "No local description:" << maskNumbers(QString::fromUtf8(error.what()));
            self->reject({ 488, {}, QStringLiteral("Bad Media Description") });
        }
        co_return;
    }
    // A CANCEL may have arrived during the await and already drawn a 487; the state check keeps a
    // 200 from following it.
    if (!self || self->isOver() || self->m_state != SessionState::Answered || !self->m_inviteServer)
        co_return;
    // With no offer in the INVITE, our 200 carries one and receiveAck() must find the answer in
    // the ACK.
    self->m_offerIn2xx = offer.isEmpty();
    self->m_remoteHold = !offer.isEmpty() && sdp::isHold(sdp::audioDirection(offer));
    SipMessage ok = self->inviteResponse(200);
    ok.setBody(description.toUtf8(), sdp::contentType);
    self->m_inviteServer->respond(ok);
    // State and timers are in place before the report, because its listener may act on the call at
    // once.
    self->m_state = SessionState::WaitingForAck;
    self->retransmitUntilAcked(std::move(ok));
    self->report(CallStateKind::Accepted, Originator::Local);
}

void SipCall::reject(const TerminateOptions &options)
{
    // Only 300 to 699 can refuse an INVITE: 200 or 700 becomes 480, while 603 stays.
    int code = options.statusCode;
    if (code < 300 || code > 699)
        code = 480;
    QString phrase = headerSafe(options.reasonPhrase);
    if (phrase.isEmpty())
        phrase = reasonPhrase(code).value_or(QStringLiteral("Rejected"));
    if (m_inviteServer && !m_inviteServer->isFinal())
        m_inviteServer->respond(inviteResponse(code, phrase));
    finish(CallStateKind::Failed, Originator::Local,
        options.cause.isEmpty() ? QStringLiteral("Rejected") : options.cause, code, phrase);
}

SipMessage SipCall::inviteResponse(int statusCode, const QString &phrase) const
{
    // Callers must make sure that m_inviteServer is still there. A 180 or 200 gets Record-Route,
    // in the request's order, and Contact, from which the caller builds its dialog; a 487 gets
    // neither.
    SipMessage response = m_inviteServer->makeResponse(statusCode, phrase);
    response.setToTag(m_localTag);
    if (statusCode < 300) {
        for (const QString &route : m_inviteRequest->headerValues(QStringLiteral("record-route")))
            response.addHeader(QStringLiteral("Record-Route"), route);
        response.addHeader(
            QStringLiteral("Contact"), QLatin1Char('<') + m_core->contactUri() + QLatin1Char('>'));
    }
    if (statusCode / 100 == 2)
        response.addHeader(QStringLiteral("Allow"), UaCore::allowedMethods());
    return response;
}

void SipCall::retransmitUntilAcked(SipMessage response)
{
    // The INVITE transaction does not secure delivery of a 2xx, so the call keeps the response
    // itself. With a t1 of 500 ms the first repeat is due after 500 ms and the wait for the ACK
    // ends after 32 s.
    m_unacked2xx = std::move(response);
    m_retransmitInterval = m_core->settings().t1;
    m_retransmitTimer.start(m_retransmitInterval);
    m_ackTimer.start(m_core->settings().t1 * 64);
}

void SipCall::receiveAck(const SipMessage &ack)
{
    // An ACK bears the CSeq number of its INVITE. Once the first has cleared m_unacked2xx, a
    // repeated ACK stops here, as does one for another INVITE.
    if (!m_unacked2xx || ack.cseqNumber() != m_unacked2xx->cseqNumber())
        return;
    m_retransmitTimer.stop();
    m_ackTimer.stop();
    m_unacked2xx.reset();
    // A callee may not send BYE before the ACK of its 2xx or the timeout, so a BYE held back until
    // now goes out here.
    if (std::exchange(m_byeAfterAck, false)) {
        sendBye();
        releaseWhenQuiet();
        return;
    }
    if (std::exchange(m_offerIn2xx, false)) {
        if (ack.contentType() != sdp::contentType || ack.body().isEmpty()) {
            sendBye();
            finish(isEstablished() ? CallStateKind::Ended : CallStateKind::Failed, Originator::Remote,
                QStringLiteral("Missing SDP"));
            return;
        }
        // Not awaited: Confirmed may be reported before the media session has taken the answer. If
        // it refuses the answer later, the call ends with a BYE.
        applyAckAnswer(QString::fromUtf8(ack.body()));
    }
    QPointer<SipCall> self(this);
    // The ACK of a later re-INVITE finds the call already past this state and brings no second
    // Confirmed.
    if (m_state == SessionState::WaitingForAck) {
        m_state = SessionState::Confirmed;
        report(CallStateKind::Confirmed, Originator::Remote);
    }
    if (self && m_renegotiatePending)
        renegotiate();
}

QCoro::Task<> SipCall::applyAckAnswer(QString answer)
{
    QPointer<SipCall> self(this);
    try {
        co_await m_media->setRemoteAnswer(answer);
    } catch (const std::exception &error) {
        if (self && !self->isOver()) {
            qCWarning(lcSip) << "Answer in the ACK refused:" << maskNumbers(QString::fromUtf8(error.what()));
            self->sendBye();
            self->finish(CallStateKind::Ended, Originator::Local, QStringLiteral("Bad Media Description"));
        }
    }
}

void SipCall::onNoAck()
{
    m_retransmitTimer.stop();
    // Cleared so that an ACK arriving after the timeout is ignored.
    m_unacked2xx.reset();
    qCDebug(lcSip) << "No ACK for our 2xx on call" << m_id;
    sendBye();
    // When a BYE was already waiting for the ACK, the call is only released, without reporting "No
    // ACK" as its end.
    if (std::exchange(m_byeAfterAck, false)) {
        releaseWhenQuiet();
        return;
    }
    finish(CallStateKind::Ended, Originator::System, QStringLiteral("No ACK"));
}

void SipCall::receiveCancel(ServerTransaction *cancel)
{
    // The CANCEL is a transaction of its own and gets its 200 even when it comes too late. Once
    // our 200 to the INVITE is out, the state is WaitingForAck or later and the call goes on.
    SipMessage ok = cancel->makeResponse(200);
    ok.setToTag(m_localTag); // the tag of the INVITE's responses
    cancel->respond(ok);
    if (isOver() || (m_state != SessionState::WaitingForAnswer && m_state != SessionState::Answered))
        return;
    if (m_inviteServer)
        m_inviteServer->respond(inviteResponse(487));
    m_state = SessionState::Canceled;
    finish(CallStateKind::Failed, Originator::Remote, QStringLiteral("Canceled"));
}

} // namespace olvex::sipua
