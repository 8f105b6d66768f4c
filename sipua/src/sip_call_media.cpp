/*
 * Changes the media of a running call: hold, mute, tones, and re-INVITEs in both directions.
 * hold() and unhold() record the wish in m_localHold and pass through renegotiate(), which lets
 * one offer run at a time and keeps later wishes for afterwards. sendReoffer() sends the offer,
 * onReofferResponse() accepts or rolls back the hold state, and applyReofferAnswer() opens the way
 * for the next offer. handleReinvite() and answerReinvite() serve the far end's offers. Listeners
 * and awaited media work may end or delete the call, so QPointer checks follow them.
 */
#include "sip_call.h"

#include "olvex/sipua/sip_error.h"
#include "sdp_text.h"
#include "sip_log.h"
#include "transaction_layer.h"
#include "ua_core.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace olvex::sipua {

using namespace std::chrono_literals;

// Hold, mute, DTMF and the re-INVITEs of both ends.

bool SipCall::canRenegotiate() const
{
    // Before the ACK of our answer the re-INVITE waits for it.
    return (m_state == SessionState::Confirmed || m_state == SessionState::WaitingForAck) && !isOver();
}

// Three flags silence us independently: the mute, our wish to hold, and the hold the far end last
// accepted. During a resume m_localHold is already false, but m_acceptedHold stays true until the
// 2xx arrives.
void SipCall::applySending()
{
    // Quiet from the moment a hold is asked for until the far end took the resume.
    if (m_media)
        m_media->setMuted(m_muted || m_localHold || m_acceptedHold);
}

// True means that the hold was taken up, not that the far end agreed. A refusal arrives later in
// onReofferResponse() and is reported as an Unhold.
bool SipCall::hold()
{
    if (!canRenegotiate() || m_localHold)
        return false;
    m_localHold = true;
    applySending();
    QPointer<SipCall> self(this);
    report(CallStateKind::Hold, Originator::Local);
    if (self && !isOver())
        renegotiate();
    return true;
}

bool SipCall::unhold()
{
    if (!canRenegotiate() || !m_localHold)
        return false;
    // Audio stays off here; onReofferResponse() switches it on once the resume has its 2xx.
    m_localHold = false;
    QPointer<SipCall> self(this);
    report(CallStateKind::Unhold, Originator::Local);
    if (self && !isOver())
        renegotiate();
    return true;
}

// Muting is local and sends no re-INVITE. Its flag is separate from the hold flags, so a muted
// call stays muted after a resume.
void SipCall::mute()
{
    if (isOver() || m_muted)
        return;
    m_muted = true;
    applySending();
    report(CallStateKind::Muted, Originator::Local);
}

void SipCall::unmute()
{
    if (isOver() || !m_muted)
        return;
    m_muted = false;
    applySending();
    report(CallStateKind::Unmuted, Originator::Local);
}

QCoro::Task<> SipCall::sendDtmf(
    QString tones, std::chrono::milliseconds duration, std::chrono::milliseconds interToneGap)
{
    static const QRegularExpression valid(QStringLiteral("^[0-9A-Da-d*#,]+$"));
    if (!valid.match(tones).hasMatch())
        throw SipError(QStringLiteral("Invalid DTMF tones"));
    if (isOver() || !isEstablished())
        throw SipError(QStringLiteral("InvalidStateError: the call is not established"));
    // Times out of range are adjusted, not refused: a duration of 10 ms becomes 40 ms, 10 s
    // becomes 6 s, and a gap of 0 becomes 50 ms.
    co_await m_media->sendDtmf(tones, std::clamp<std::chrono::milliseconds>(duration, 40ms, 6000ms),
        std::max<std::chrono::milliseconds>(interToneGap, 50ms));
}

// One pending flag covers several changes, because the next offer is built from m_localHold as it
// stands then. Hold, resume and hold again during one exchange lead to a single follow-up offer.
void SipCall::renegotiate()
{
    if (isOver())
        return;
    if (m_reoffering || m_answeringReinvite || m_unacked2xx) {
        m_renegotiatePending = true;
        return;
    }
    m_renegotiatePending = false;
    sendReoffer();
}

QCoro::Task<> SipCall::sendReoffer()
{
    QPointer<SipCall> self(this);
    m_reoffering = true;
    // m_localHold can change while the request is under way, so this copy keeps what a 2xx will
    // have agreed to.
    m_offeredHold = m_localHold;
    QString offer;
    try {
        offer = co_await m_media->createOffer(
            m_localHold ? MediaDirection::SendOnly : MediaDirection::SendRecv);
    } catch (const std::exception &error) {
        if (self) {
            qCWarning(lcSip) << "No re-offer:" << maskNumbers(QString::fromUtf8(error.what()));
            self->m_reoffering = false;
        }
        co_return;
    }
    if (!self || self->isOver())
        co_return;
    auto request = self->m_dialog->makeRequest(QStringLiteral("INVITE"), self->m_dialog->nextCseq());
    if (!request) {
        self->m_reoffering = false;
        co_return;
    }
    self->m_core->addCommonHeaders(*request);
    request->addHeader(
        QStringLiteral("Contact"), QLatin1Char('<') + self->m_core->contactUri() + QLatin1Char('>'));
    request->addHeader(QStringLiteral("Allow"), UaCore::allowedMethods());
    request->setBody(offer.toUtf8(), sdp::contentType);
    self->m_core->send(std::move(*request),
        { .sent =
                [self](ClientTransaction *transaction) {
                    // The ACK of the 2xx needs the CSeq and credentials of the request as it was
                    // really sent.
                    if (self)
                        self->m_reofferRequest = transaction->request().clone();
                },
            .nextCseq = [self] { return self ? self->nextDialogCseq() : 0; },
            .onResponse =
                [self](const SipMessage &response) {
                    if (self)
                        self->onReofferResponse(response);
                } });
}

void SipCall::onReofferResponse(const SipMessage &response)
{
    const int code = response.statusCode();
    if (code < 200 || isOver())
        return;
    if (code < 300) {
        // A CSeq equal to that of the last ACK marks a repeated 2xx: the ACK is sent again and the
        // answer is not applied twice.
        if (m_lastAck && m_lastAck->cseqNumber() == response.cseqNumber()) {
            m_core->transmit(*m_lastAck);
            return;
        }
        m_refreshPending = false;
        m_acceptedHold = m_offeredHold;
        applySending();
        m_dialog->refreshTarget(response);
        if (m_reofferRequest && m_reofferRequest->cseqNumber() == response.cseqNumber())
            sendAck(*m_dialog, *m_reofferRequest);
        applyReofferAnswer(QString::fromUtf8(response.body()));
        return;
    }
    m_reoffering = false;
    if (m_refreshPending && code != 491) {
        refreshFailed(code);
        return;
    }
    if (code == 491) {
        // Glare (RFC 3261 section 14.1): the owner of the Call-ID (the side that placed the call) waits 2.1-4
        // s, the other side up to 2 s, so that one of them goes first.
        const int pause = m_incoming ? QRandomGenerator::global()->bounded(2001)
                                     : 2100 + QRandomGenerator::global()->bounded(1901);
        // The bounds are exclusive, giving pauses of 0 to 2000 ms or 2100 to 4000 ms. The retry
        // offers whatever m_localHold says by then, and does not run if the call was deleted.
        QTimer::singleShot(std::chrono::milliseconds(pause), Qt::PreciseTimer, this, &SipCall::renegotiate);
        return;
    }
    // A 481 says that the far end does not know the dialog, so only the timeout is followed by a
    // BYE.
    if (code == 408 || code == 481) {
        if (code == 408)
            sendBye();
        finish(CallStateKind::Ended, Originator::Remote, failureCause(code), code, response.reasonPhrase());
        return;
    }
    qCDebug(lcSip) << "re-INVITE refused:" << code << response.reasonPhrase();
    if (m_renegotiatePending) {
        renegotiate();
        return;
    }
    // The session stays as the far end last accepted it: a refused hold is no hold, and the far end
    // must not hear what the hold was for.
    if (m_localHold == m_acceptedHold)
        return;
    // A refused hold goes from true back to false. A refused resume goes from false back to true,
    // and is still silent because m_acceptedHold never changed.
    m_localHold = m_acceptedHold;
    if (m_localHold) {
        report(CallStateKind::Hold, Originator::Local);
        return;
    }
    // Dropping the hold flag alone would open the audio; the mute keeps it closed until unmute()
    // is called.
    m_muted = true;
    applySending();
    report(CallStateKind::Unhold, Originator::Local, {}, QStringLiteral("Hold Refused"), code,
        response.reasonPhrase());
}

QCoro::Task<> SipCall::applyReofferAnswer(QString answer)
{
    QPointer<SipCall> self(this);
    try {
        co_await m_media->setRemoteAnswer(answer);
    } catch (const std::exception &error) {
        if (self)
            qCWarning(lcSip) << "Answer to our re-offer refused:"
                             << maskNumbers(QString::fromUtf8(error.what()));
    }
    if (!self || self->isOver())
        co_return;
    // Cleared even when the answer was refused, otherwise no later hold or resume could be sent.
    self->m_reoffering = false;
    if (self->m_renegotiatePending)
        self->renegotiate();
}

void SipCall::handleReinvite(ServerTransaction *transaction)
{
    const SipMessage &request = transaction->request();
    if (m_state != SessionState::Confirmed || m_reoffering || m_answeringReinvite || m_unacked2xx) {
        transaction->respond(491);
        return;
    }
    if (!request.body().isEmpty() && request.contentType() != sdp::contentType) {
        transaction->respond(488);
        return;
    }
    // Set before the application is asked, because its decision can already run inside
    // reportReinvite() and clears this flag again.
    m_answeringReinvite = true;
    QPointer<SipCall> self(this);
    QPointer<ServerTransaction> guard(transaction);
    const QString offer = QString::fromUtf8(request.body());
    ReinviteOffer reinvite(
        offer,
        [self, guard, offer] {
            if (self)
                self->answerReinvite(guard, offer);
        },
        [self, guard](int statusCode) {
            if (guard)
                guard->respond(statusCode >= 400 && statusCode <= 699 ? statusCode : 488);
            if (!self)
                return;
            self->m_answeringReinvite = false;
            if (self->m_renegotiatePending)
                self->renegotiate();
        });
    m_core->reportReinvite(this, reinvite);
    if (!reinvite.isDecided())
        reinvite.accept();
}

// An empty offer is valid: our 2xx then carries the offer, and the far end's answer is due in its
// ACK.
QCoro::Task<> SipCall::answerReinvite(QPointer<ServerTransaction> transaction, QString offer)
{
    QPointer<SipCall> self(this);
    if ((!offer.isEmpty() && !sdp::keepAudioOnly(offer).hasAudio) || isOver()) {
        m_answeringReinvite = false;
        if (transaction)
            transaction->respond(488);
        co_return;
    }
    QString description;
    try {
        description = co_await describeFor2xx(offer);
    } catch (const std::exception &error) {
        if (self) {
            qCWarning(lcSip) << "No answer to a re-INVITE:" << maskNumbers(QString::fromUtf8(error.what()));
            self->m_answeringReinvite = false;
        }
        if (transaction)
            transaction->respond(488);
        co_return;
    }
    if (!self)
        co_return;
    self->m_answeringReinvite = false;
    if (self->isOver() || !transaction)
        co_return;
    self->m_dialog->refreshTarget(transaction->request()); // a target refresh takes effect with its 2xx
    // The far end reached us and learns our contact from this 2xx: the dialog is whole again.
    self->m_refreshPending = false;
    self->m_refreshRetry.stop();
    SipMessage ok = transaction->makeResponse(200);
    ok.addHeader(QStringLiteral("Contact"), QLatin1Char('<') + self->m_core->contactUri() + QLatin1Char('>'));
    ok.addHeader(QStringLiteral("Allow"), UaCore::allowedMethods());
    ok.setBody(description.toUtf8(), sdp::contentType);
    transaction->respond(ok);
    self->m_offerIn2xx = offer.isEmpty();
    // RFC 3261 leaves repeating a 2xx to this layer, because the ACK arrives outside the INVITE
    // transaction.
    self->retransmitUntilAcked(std::move(ok));
    // A re-INVITE without an offer (a session refresh) says nothing about holding.
    const bool remoteHold = offer.isEmpty() ? self->m_remoteHold : sdp::isHold(sdp::audioDirection(offer));
    if (remoteHold != self->m_remoteHold) {
        self->m_remoteHold = remoteHold;
        self->report(remoteHold ? CallStateKind::Hold : CallStateKind::Unhold, Originator::Remote);
    }
}

} // namespace olvex::sipua
