/*
 * Takes one INVITE call from setup to release, in either direction, with m_state deciding what
 * each step may do. An outgoing call runs through outgoing(), offerAndInvite(), sendInvite(),
 * onInviteResponse() and completeAnswer(); an incoming one through incoming(), ring(), answer(),
 * acceptInvite() and receiveAck(). Events for listeners pass through report() and deliver(), and
 * finish() ends the call, closes the media and lets releaseWhenQuiet() hand the call to the core.
 * Listeners and awaited media steps can end or destroy the call, which is why a QPointer and
 * isOver() are checked before work goes on after them.
 */
#include "sip_call.h"

#include "olvex/sipua/reason_phrase.h"
#include "olvex/sipua/sip_error.h"
#include "sdp_text.h"
#include "sip_log.h"
#include "transaction_layer.h"
#include "ua_core.h"

namespace olvex::sipua {

using namespace std::chrono_literals;

// Groups final error codes under one cause, so 486 and 600 both read as Busy; a code without a
// case, such as 500, gets the general text. onInviteResponse() reports the code itself beside it.
QString SipCall::failureCause(int code)
{
    switch (code) {
    case 404:
    case 604:
        return QStringLiteral("Not Found");
    case 408:
        return QStringLiteral("Request Timeout");
    case 480:
    case 410:
        return QStringLiteral("Unavailable");
    case 486:
    case 600:
        return QStringLiteral("Busy");
    case 487:
        return QStringLiteral("Canceled");
    case 488:
    case 606:
        return QStringLiteral("Incompatible SDP");
    case 401:
    case 407:
        return QStringLiteral("Authentication Error");
    case 603:
        return QStringLiteral("Rejected");
    default:
        return QStringLiteral("SIP Failure Code");
    }
}

// Wires timers and media to the call; nothing is sent here. Media signals can still arrive after
// the end, so the handlers that report or terminate look at isOver() first.
SipCall::SipCall(UaCore *core, bool incoming, std::unique_ptr<MediaSession> media)
    : m_core(core)
    , m_incoming(incoming)
    , m_media(std::move(media))
    , m_mediaWatch(core->settings().mediaConnectTimeout, core->settings().mediaRecoveryTimeout)
{
    const auto t1 = m_core->settings().t1;
    m_cancelGuard.setSingleShot(true);
    connect(&m_cancelGuard, &QTimer::timeout, this, [this] {
        // No final response to our INVITE after the CANCEL (RFC 3261 section 9.1): give up on it.
        if (m_inviteTx)
            m_inviteTx->abandon();
        // Set before finish(), which keeps Canceled but turns other states into Terminated.
        m_state = SessionState::Canceled;
        finish(CallStateKind::Failed, Originator::Local, QStringLiteral("Canceled"));
    });
    m_retransmitTimer.setSingleShot(true);
    connect(&m_retransmitTimer, &QTimer::timeout, this, [this, t1] {
        if (!m_unacked2xx)
            return;
        m_core->transmit(*m_unacked2xx);
        // The gap doubles up to the smaller of 4 s and 8*T1. With T1 = 500 ms the 2xx is repeated
        // after 500, 1000 and 2000 ms, then every 4000 ms; with T1 = 100 ms the gap stops growing
        // at 800 ms.
        m_retransmitInterval
            = std::min(m_retransmitInterval * 2, std::min<std::chrono::milliseconds>(4s, t1 * 8));
        m_retransmitTimer.start(m_retransmitInterval);
    });
    m_ackTimer.setSingleShot(true);
    connect(&m_ackTimer, &QTimer::timeout, this, &SipCall::onNoAck);
    m_refreshRetry.setSingleShot(true);
    connect(&m_refreshRetry, &QTimer::timeout, this, &SipCall::renegotiate);
    connect(m_media.get(), &MediaSession::remoteStreamAdded, this, [this](const QVariant &stream) {
        if (!isOver())
            report(CallStateKind::Stream, Originator::Remote, stream);
    });
    connect(m_media.get(), &MediaSession::localStreamAdded, this, [this](const QVariant &stream) {
        if (!isOver())
            report(CallStateKind::Stream, Originator::Local, stream);
    });
    connect(m_media.get(), &MediaSession::failed, this, [this](const QString &reason) {
        if (isOver())
            return;
        qCWarning(lcSip) << "Call" << m_id << "media failed:" << reason;
        // The 488 is used only while an incoming call is unanswered, where terminate() leads to
        // reject(); an established call sends a BYE and takes just the cause from here.
        terminate({ .statusCode = 488, .reasonPhrase = {}, .cause = mediaFailureCause });
    });
    connect(m_media.get(), &MediaSession::pathChanged, &m_mediaWatch, &MediaWatch::pathChanged);
    connect(&m_mediaWatch, &MediaWatch::interruptedChanged, this, [this](bool interrupted) {
        if (!isOver())
            Q_EMIT mediaInterruptedChanged(interrupted);
    });
    connect(&m_mediaWatch, &MediaWatch::lost, this, [this] {
        if (isOver())
            return;
        qCWarning(lcSip) << "Call" << m_id << "has no audio path: ending it";
        terminate({ .statusCode = 488, .reasonPhrase = {}, .cause = mediaLostCause });
    });
}

SipCall::~SipCall()
{
    // finish() closes the media of a call that has ended; this covers a call destroyed before
    // that.
    if (m_media && !m_ended)
        m_media->close();
}

// Turns the factory's exception into a null pointer, so that each caller refuses in its own way:
// outgoing() throws SipError, incoming() answers 480.
std::unique_ptr<MediaSession> SipCall::createMedia(UaCore *core)
{
    try {
        return core->mediaFactory()->createSession(core->mediaConfig());
    } catch (const std::exception &error) {
        qCWarning(lcSip) << "No media session for a call:" << maskNumbers(QString::fromUtf8(error.what()));
    }
    return nullptr;
}

// Creates the call but sends nothing yet: the work starts from the event loop, when the caller
// already has the pointer. Without media it throws before a SipCall exists.
SipCall *SipCall::outgoing(
    UaCore *core, const QString &targetUri, const QString &remoteUser, const QStringList &extraHeaders)
{
    std::unique_ptr<MediaSession> media = createMedia(core);
    if (!media)
        throw SipError(QStringLiteral("Media unavailable"));
    auto *call = new SipCall(core, false, std::move(media));
    call->m_callId = UaCore::newCallId();
    call->m_localTag = UaCore::newTag();
    // The Call-ID plus the INVITE's From tag, in both directions: here that is our own tag, in
    // incoming() the caller's.
    call->m_id = call->m_callId + call->m_localTag;
    call->m_targetUri = targetUri;
    call->m_remoteUser = remoteUser;
    call->m_extraHeaders = extraHeaders;
    // The call is the timer's context, so nothing fires for a call already deleted. If terminate()
    // came first, its report has set m_initiated, and no INVITE may follow.
    QTimer::singleShot(0, call, [call] {
        if (call->m_initiated)
            return;
        // The media starts first: what the listeners do on this thread for the new call then
        // overlaps the pipeline's start instead of delaying it.
        QPointer<SipCall> self(call);
        // Runs up to its first real wait, or to its end if the offer is ready at once. By then it
        // may have reported the initiation or destroyed the call, hence the check below.
        call->offerAndInvite();
        if (self && !call->m_initiated)
            call->report(CallStateKind::CallInitiation, Originator::Local);
    });
    return call;
}

// Returns null when the INVITE has been refused here; its final response is then already sent, and
// the caller must not answer it again.
SipCall *SipCall::incoming(UaCore *core, ServerTransaction *invite)
{
    const SipMessage &request = invite->request();
    // Our answer is SDP: a caller that accepts no SDP cannot take it.
    const QStringList accepted = request.headerValues(QStringLiteral("accept"));
    // No Accept header means that SDP is welcome. Parameters and case are ignored:
    // "Application/SDP;level=1" is reduced to "application/sdp" and matches.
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
    // Only looks for audio. The whole offer is kept in m_remoteOffer, because the answer must list
    // the rejected sections too.
    if (!body.isEmpty() && !sdp::keepAudioOnly(body).hasAudio) {
        invite->respond(488);
        return nullptr;
    }
    std::unique_ptr<MediaSession> media = createMedia(core);
    if (!media) {
        invite->respond(480);
        return nullptr;
    }
    auto *call = new SipCall(core, true, std::move(media));
    call->m_inviteServer = invite;
    call->m_hadInviteTransaction = true;
    // The call's own copy, for inviteHeader() and inviteResponse(), so they do not depend on how
    // long the transaction lives.
    call->m_inviteRequest = request.clone();
    call->m_callId = request.callId();
    // The dialog and our responses must share one tag, or later requests from the far end would
    // not match this dialog.
    call->m_localTag = invite->toTag();
    call->m_id = call->m_callId + request.fromTag();
    call->m_dialog = Dialog::asUas(request, call->m_localTag);
    const NameAddr from = request.from().value_or(NameAddr {});
    const auto uri = parseUri(from.uri);
    call->m_remoteUser = uri ? uri->user : QString();
    call->m_remoteDisplayName = from.displayName;
    call->m_remoteOffer = body;
    call->m_state = SessionState::WaitingForAnswer;
    // Sent before the event loop gets to ring(), so that the caller stops repeating the INVITE.
    invite->respond(100);
    QTimer::singleShot(0, call, &SipCall::ring);
    return call;
}

// Gives the live transaction's state, Terminated when there was one and its pointer is now empty,
// and no value when there has not been one yet.
std::optional<InviteTransactionState> SipCall::inviteTransactionState() const
{
    if (m_incoming && m_inviteServer)
        return m_inviteServer->state();
    if (!m_incoming && m_inviteTx)
        return m_inviteTx->state();
    if (m_hadInviteTransaction)
        return InviteTransactionState::Terminated;
    return std::nullopt;
}

QString SipCall::inviteHeader(const QString &name) const
{
    return m_inviteRequest ? m_inviteRequest->header(name) : QString();
}

void SipCall::report(CallStateKind kind, Originator originator, const QVariant &stream, const QString &cause,
    int statusCode, const QString &reasonPhrase)
{
    CallStateEvent event;
    event.kind = kind;
    event.originator = originator;
    event.stream = stream;
    event.cause = cause;
    event.statusCode = statusCode;
    event.reasonPhrase = reasonPhrase;
    if (kind == CallStateKind::Confirmed)
        m_mediaWatch.established();
    deliver(event);
}

// Passes an event to the core and to the observer of a REFER, if one is set. Whatever comes first,
// listeners hear CallInitiation before it; a second CallInitiation is dropped, so ring() and
// outgoing() can report it without asking.
void SipCall::deliver(const CallStateEvent &event)
{
    // A call's first report is always its initiation.
    if (!m_initiated) {
        // Set before reporting, so that an event raised by a listener meanwhile does not initiate
        // the call again.
        m_initiated = true;
        CallStateEvent initiation;
        initiation.kind = CallStateKind::CallInitiation;
        initiation.originator = m_incoming ? Originator::Remote : Originator::Local;
        m_core->reportCall(this, initiation);
        if (event.kind == CallStateKind::CallInitiation)
            return;
    } else if (event.kind == CallStateKind::CallInitiation) {
        return;
    }
    if (m_referObserver) {
        // The far end that referred us hears how this call goes.
        const ReferObserver observer = m_referObserver;
        if (event.kind == CallStateKind::Progress && event.statusCode > 100) {
            observer(event.statusCode, event.reasonPhrase, false);
        } else if (event.kind == CallStateKind::Accepted) {
            // Cleared first, so that the observer gets one final result; the local copy keeps the
            // function alive while it runs.
            m_referObserver = nullptr;
            observer(200, QStringLiteral("OK"), true);
        } else if (event.kind == CallStateKind::Failed || event.kind == CallStateKind::Ended) {
            m_referObserver = nullptr;
            // A final error code is passed on as it is, say 486; an end without one, such as a
            // normal hang-up before any answer, is told as 487.
            const int code = event.statusCode >= 300 ? event.statusCode : 487;
            observer(code,
                event.statusCode >= 300 ? event.reasonPhrase : reasonPhrase(487).value_or(QString()), true);
        }
    }
    m_core->reportCall(this, event);
}

// Ends the call once; repeated calls return at m_ended. State, timers and media are settled before
// the report, because a listener may look at the call or destroy it from there.
void SipCall::finish(CallStateKind kind, Originator originator, const QString &cause, int statusCode,
    const QString &reasonPhrase)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_state != SessionState::Canceled)
        m_state = SessionState::Terminated;
    m_cancelGuard.stop();
    // While a BYE waits for the ACK, the 2xx must still be repeated and the wait must be able to
    // run out, so both timers go on after the end.
    if (!m_byeAfterAck) {
        m_retransmitTimer.stop();
        m_ackTimer.stop();
    }
    m_refers.clear();
    m_media->close();
    qCDebug(lcSip) << "Call" << m_id << "ended:" << cause;
    QPointer<SipCall> self(this);
    report(kind, originator, {}, cause, statusCode, reasonPhrase);
    if (self)
        releaseWhenQuiet();
}

// Gives the call to the core once, when it has ended and no BYE is held back. If finish() comes
// too early for that, receiveAck(), onNoAck() or shutDown() try again after clearing
// m_byeAfterAck.
void SipCall::releaseWhenQuiet()
{
    if (m_ended && !m_byeAfterAck && !m_released) {
        m_released = true;
        m_core->releaseCall(this);
    }
}

// WaitingForAck counts because the 2xx is already out: from there the call ends with a BYE and as
// Ended, not Failed.
bool SipCall::isEstablished() const
{
    return m_state == SessionState::Confirmed || m_state == SessionState::WaitingForAck;
}

quint32 SipCall::nextDialogCseq()
{
    return m_dialog ? m_dialog->nextCseq() : ++m_localCseq;
}

bool SipCall::matchesDialog(const QString &callId, const QString &localTag, const QString &remoteTag) const
{
    return m_dialog && m_dialog->matches(callId, localTag, remoteTag);
}

bool SipCall::ownsInvite(const ServerTransaction *transaction) const
{
    return m_incoming && m_inviteServer == transaction;
}

// ---- Outgoing ----

QCoro::Task<> SipCall::offerAndInvite()
{
    // The call can be destroyed while the offer is being made. `this` may dangle after the
    // co_await, so everything goes through `self`.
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
    // A terminate() during the wait has ended the call already; the offer is then dropped and no
    // INVITE leaves.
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
                    // Copied from the transaction, as `request` has been moved into send(). The
                    // dialog and the ACK are built from this copy, so it has to be the INVITE that
                    // went out, with its CSeq and credentials.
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
        // Any provisional response, even a 100, allows the CANCEL that terminate() had to hold
        // back; exchange() lets it go out once.
        if (std::exchange(m_cancelPending, false))
            sendCancel();
        if (isOver() || m_cancelRequested || code == 100 || response.toTag().isEmpty())
            return;
        // Another To tag means that another branch of a forked INVITE has answered, and its dialog
        // replaces the early one. With the same tag the dialog stays, along with the CSeq numbers
        // it has used.
        if (!m_dialog || m_dialog->remoteTag != response.toTag())
            m_dialog = Dialog::asUac(*m_inviteRequest, response);
        m_state = SessionState::ProvisionalResponseReceived;
        if (!m_remoteAnswerApplied && response.contentType() == sdp::contentType
            && !response.body().isEmpty()) {
            // Set before the asynchronous step, so that SDP repeated in a later 180 or 183 is not
            // applied again.
            m_remoteAnswerApplied = true;
            applyEarlyAnswer(QString::fromUtf8(response.body()));
        }
        report(CallStateKind::Progress, Originator::Remote, {}, {}, code, response.reasonPhrase());
        return;
    }
    // Tested before isOver(): a 2xx needs its ACK, and then a BYE, even when the call has ended
    // here.
    if (code < 300) {
        onInvite2xx(response);
        return;
    }
    if (isOver())
        return;
    // After our CANCEL the final code is usually 487, but whatever it is, the end is reported as
    // our own.
    const bool canceled = m_cancelRequested;
    m_state = canceled ? SessionState::Canceled : SessionState::Terminated;
    finish(CallStateKind::Failed, canceled ? Originator::Local : Originator::Remote,
        canceled ? QStringLiteral("Canceled") : failureCause(code), code, response.reasonPhrase());
}

void SipCall::onInvite2xx(const SipMessage &response)
{
    // m_confirming covers the time in which the answer is being applied and no ACK exists; a
    // repeated 2xx is then left alone, as the ACK will follow. A different To tag is another fork
    // that answered, and it is hung up on.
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
    // Keeps the CSeq rising: if the early dialog had reached 3 and the new one starts at 1, 3 is
    // kept and the next request gets 4.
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
    // Our INVITE carried the offer, so the answer is due here. The 2xx is still ACKed first,
    // because the far end has an established call that the BYE then ends.
    if (response.contentType() != sdp::contentType || response.body().isEmpty()) {
        sendAck(*m_dialog, *m_inviteRequest);
        sendBye();
        finish(CallStateKind::Failed, Originator::Remote, QStringLiteral("Missing SDP"));
        return;
    }
    m_confirming = true;
    applyFinalAnswer(QString::fromUtf8(response.body()));
}

// The text is taken by value because the coroutine can outlive the caller's string.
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
    // terminate() sends no CANCEL while m_confirming is set and leaves m_cancelRequested for this
    // check. Whether refused or canceled, the 2xx gets its ACK before the BYE.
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

// The ACK leaves and the state changes before the reports, so listeners find a confirmed call. One
// of them may hang up on Accepted, hence the check before Confirmed.
void SipCall::completeAnswer()
{
    sendAck(*m_dialog, *m_inviteRequest);
    m_state = SessionState::Confirmed;
    QPointer<SipCall> self(this);
    report(CallStateKind::Accepted, Originator::Remote);
    if (self && !isOver())
        report(CallStateKind::Confirmed, Originator::Local);
}

// The ACK of a 2xx repeats the CSeq number of its INVITE instead of taking a new one. It goes
// through transmit(), as an ACK gets no response to wait for.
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
    // Compared by address: only the ACK of the call's own dialog is kept for repeats, and one for
    // another fork must not replace it.
    if (m_dialog && &dialog == &*m_dialog)
        m_lastAck = std::move(ack);
}

// Hangs up on a further fork that answered as well. Its dialog lasts just for these two requests,
// so m_dialog and its CSeq stay untouched, and nothing waits for the BYE's answer.
void SipCall::ackAndByeOtherFork(const SipMessage &response)
{
    Dialog fork = Dialog::asUac(*m_inviteRequest, response);
    sendAck(fork, *m_inviteRequest);
    if (auto bye = fork.makeRequest(QStringLiteral("BYE"), fork.nextCseq())) {
        m_core->addCommonHeaders(*bye);
        m_core->send(std::move(*bye), {});
    }
}

// Does nothing unless the INVITE is in Proceeding. It does not end the call: after terminate() the
// INVITE's final answer or m_cancelGuard does that.
void SipCall::sendCancel()
{
    if (!m_inviteTx || m_inviteTx->state() != InviteTransactionState::Proceeding)
        return;
    // The CANCEL repeats the INVITE's request URI, Via, tags, Call-ID, CSeq number and routes,
    // because the far end finds the transaction to cancel by them.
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

// ---- Incoming ----

void SipCall::ring()
{
    // A CANCEL may have come in between incoming() and this turn of the event loop.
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

// Works once, for an incoming call still waiting: the state moves on before the report, so a
// second answer() from a listener does nothing.
void SipCall::answer()
{
    if (!m_incoming || m_state != SessionState::WaitingForAnswer)
        return;
    m_state = SessionState::Answered;
    QPointer<SipCall> self(this);
    report(CallStateKind::Connecting, Originator::Local);
    if (self && !isOver())
        acceptInvite();
}

// Makes the SDP for our 2xx. Without a remote offer it is an offer, and its answer is due in the
// ACK. Otherwise it answers the audio part and puts the removed sections back as rejected; a
// sendonly offer gets recvonly, or inactive when we hold too.
QCoro::Task<QString> SipCall::describeFor2xx(QString remoteOffer)
{
    if (remoteOffer.isEmpty())
        co_return co_await m_media->createOffer(
            m_localHold ? MediaDirection::SendOnly : MediaDirection::SendRecv);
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
    // During the wait the caller may have canceled or the call may have been rejected; a 200 would
    // then be a second final response.
    if (!self || self->isOver() || self->m_state != SessionState::Answered || !self->m_inviteServer)
        co_return;
    // Tells receiveAck() that the ACK must bring the answer.
    self->m_offerIn2xx = offer.isEmpty();
    self->m_remoteHold = !offer.isEmpty() && sdp::isHold(sdp::audioDirection(offer));
    SipMessage ok = self->inviteResponse(200);
    ok.setBody(description.toUtf8(), sdp::contentType);
    self->m_inviteServer->respond(ok);
    self->m_state = SessionState::WaitingForAck;
    // RFC 3261 leaves repeating a 2xx to the call rather than to the transaction, so the response
    // is handed over for that.
    self->retransmitUntilAcked(std::move(ok));
    self->report(CallStateKind::Accepted, Originator::Local);
}

void SipCall::reject(const TerminateOptions &options)
{
    // A code outside 300 to 699 is no refusal and becomes 480; a 200, for one, would accept the
    // call.
    int code = options.statusCode;
    if (code < 300 || code > 699)
        code = 480;
    // If nothing usable is left of the phrase, the table fills in: 486 gives "Busy Here", while
    // 499 has no entry and gives "Rejected".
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
    SipMessage response = m_inviteServer->makeResponse(statusCode, phrase);
    response.setToTag(m_localTag);
    // The caller builds the dialog from these headers, which an error response does not need.
    // Without the copied Record-Route its later requests would bypass the proxies on the path.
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

// Starts both clocks: the first repeat comes after T1, and the wait ends after 64*T1, which is 32
// s for a T1 of 500 ms. receiveAck() or onNoAck() empties m_unacked2xx again.
void SipCall::retransmitUntilAcked(SipMessage response)
{
    m_unacked2xx = std::move(response);
    m_retransmitInterval = m_core->settings().t1;
    m_retransmitTimer.start(m_retransmitInterval);
    m_ackTimer.start(m_core->settings().t1 * 64);
}

void SipCall::receiveAck(const SipMessage &ack)
{
    // A repeated ACK finds m_unacked2xx empty, and one with another CSeq number belongs to another
    // INVITE; both are ignored.
    if (!m_unacked2xx || ack.cseqNumber() != m_unacked2xx->cseqNumber())
        return;
    m_retransmitTimer.stop();
    m_ackTimer.stop();
    m_unacked2xx.reset();
    // terminate() has already reported the end, so just the BYE and the release are left.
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
        // Not awaited: the call can become Confirmed while the media is still taking the answer,
        // and a refusal then ends it from applyAckAnswer().
        applyAckAnswer(QString::fromUtf8(ack.body()));
    }
    QPointer<SipCall> self(this);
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

// Runs when 64*T1 have passed without an ACK. The BYE is due in both cases; if terminate() has
// ended the call already, only the release remains, otherwise the call ends here.
void SipCall::onNoAck()
{
    m_retransmitTimer.stop();
    m_unacked2xx.reset();
    qCDebug(lcSip) << "No ACK for our 2xx on call" << m_id;
    sendBye();
    if (std::exchange(m_byeAfterAck, false)) {
        releaseWhenQuiet();
        return;
    }
    finish(CallStateKind::Ended, Originator::System, QStringLiteral("No ACK"));
}

// The CANCEL gets its own 200 whatever the call's state. It touches the INVITE only until our 2xx
// is out: the 487 is then the final response, and an acceptInvite() still waiting for the media
// finds the state changed and stops.
void SipCall::receiveCancel(ServerTransaction *cancel)
{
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

// Repeats the stored ACK, also after the call has ended; a 2xx with another tag is passed over.
void SipCall::receiveLate2xx(const SipMessage &response)
{
    if (m_dialog && m_lastAck && response.toTag() == m_dialog->remoteTag)
        m_core->transmit(*m_lastAck);
}

// ---- Ending ----

void SipCall::terminate(const TerminateOptions &options)
{
    if (isOver())
        return;
    const QString cause = options.cause;
    switch (m_state) {
    case SessionState::WaitingForAnswer:
    case SessionState::Answered:
        // The one branch that uses the status code and phrase of the options; the others take at
        // most the cause.
        reject(options);
        return;
    case SessionState::WaitingForAck:
        // No BYE before the ACK (RFC 3261 section 15): it goes when the ACK arrives, or when none came in
        // 64*T1.
        m_byeAfterAck = true;
        // The end is reported now, while the object lives on for the BYE. m_byeAfterAck has to be
        // set before, because finish() reads it to leave the timers running and hold back the
        // release.
        finish(
            CallStateKind::Ended, Originator::Local, cause.isEmpty() ? QStringLiteral("Terminated") : cause);
        return;
    case SessionState::Confirmed:
        sendBye();
        finish(
            CallStateKind::Ended, Originator::Local, cause.isEmpty() ? QStringLiteral("Terminated") : cause);
        return;
    case SessionState::None:
        // No INVITE has left yet, so the far end needs no word; offerAndInvite() sees the end and
        // sends none.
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
            // While a 2xx is being applied, applyFinalAnswer() does the hanging up instead. Before
            // any provisional response the CANCEL is only noted, and onInviteResponse() sends it
            // with the first one.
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

// Ends the call at once, without the waiting that terminate() may do. With `signal` the far end is
// told in the way that fits the state; without it nothing is sent and the cause is a connection
// error.
void SipCall::shutDown(bool signal)
{
    // An ended call may still be waiting for its ACK. That wait is cut short here, so that the
    // call can be released.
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
    // An outgoing call that was not answered counts as canceled; finish() would otherwise make it
    // Terminated.
    if (!m_incoming && !established)
        m_state = SessionState::Canceled;
    finish(established ? CallStateKind::Ended : CallStateKind::Failed,
        signal ? Originator::Local : Originator::System,
        signal ? QStringLiteral("Terminated") : QStringLiteral("Connection Error"));
}

// Sends nothing without a dialog or a usable target. It leaves the call's state alone, so callers
// follow it with finish() or a release, and the QPointer covers a call that is gone before the
// answer.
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

// ---- Requests within the dialog ----

void SipCall::receiveRequest(ServerTransaction *transaction)
{
    const SipMessage &request = transaction->request();
    const QString method = request.method();
    if (isOver()) {
        // A BYE can cross ours or be a repeat, so it is confirmed; other requests learn that the
        // call no longer exists.
        transaction->respond(method == QLatin1String("BYE") ? 200 : 481);
        return;
    }
    // m_dialog is used unchecked, so the request must have been matched to this call's dialog
    // before. A CSeq number out of order gets the 500 that RFC 3261 section 12.2.2 asks for.
    if (!m_dialog->acceptRemoteCseq(request.cseqNumber())) {
        transaction->respond(500, QStringLiteral("Server Internal Error"));
        return;
    }
    if (method == QLatin1String("BYE")) {
        // Answered before finish(), whose listeners may destroy the call.
        transaction->respond(200);
        // A BYE in the early dialog ends the INVITE still waiting for our answer.
        if (m_inviteServer && !m_inviteServer->isFinal())
            m_inviteServer->respond(inviteResponse(487));
        const bool established = isEstablished();
        m_byeAfterAck = false;
        // The far end gave up on an audio path that we miss as well: that is why the call ended.
        finish(established ? CallStateKind::Ended : CallStateKind::Failed, Originator::Remote,
            m_mediaWatch.failing() ? QString(mediaLostCause) : QStringLiteral("Terminated"));
    } else if (method == QLatin1String("INVITE")) {
        handleReinvite(transaction);
    } else if (method == QLatin1String("INFO")) {
        transaction->respond(200);
        Q_EMIT infoReceived(request.contentType(), request.body());
    } else if (method == QLatin1String("NOTIFY")) {
        handleNotify(transaction);
    } else if (method == QLatin1String("REFER")) {
        handleRefer(transaction);
    } else if (method == QLatin1String("MESSAGE")) {
        transaction->respond(200);
        const NameAddr from = request.from().value_or(NameAddr {});
        const auto uri = parseUri(from.uri);
        m_core->reportMessage(IncomingMessage { uri ? uri->user : QString(), from.displayName, from.uri,
            request.contentType(), request.body(), this });
    } else if (method == QLatin1String("OPTIONS")) {
        SipMessage response = transaction->makeResponse(200);
        response.addHeader(QStringLiteral("Allow"), UaCore::allowedMethods());
        transaction->respond(response);
    } else if (method == QLatin1String("UPDATE") || method == QLatin1String("PRACK")) {
        transaction->respond(501);
    } else {
        SipMessage response = transaction->makeResponse(405);
        response.addHeader(QStringLiteral("Allow"), UaCore::allowedMethods());
        transaction->respond(response);
    }
}

// Sends a request chosen by the application. Each check throws before anything is sent or a CSeq
// number is taken, so a refused request leaves the call as it was.
void SipCall::sendRequest(const QString &method, const RequestOptions &options)
{
    if (isOver() || !m_dialog || m_dialog->remoteTag.isEmpty())
        throw SipError(QStringLiteral("InvalidStateError: the call has no dialog"));
    // The call handles these itself, as they drive its state. Compared in upper case, so "invite"
    // is refused too.
    static const QStringList ownMethods { "INVITE", "ACK", "CANCEL" };
    if (!isToken(method) || ownMethods.contains(method.toUpper()))
        throw SipError(QStringLiteral("Unsupported request: ") + method);
    // Uses the next number without taking it; nextCseq() below takes it once headers and body have
    // passed. With localCseq at 4 the request gets 5, and after an exception the next try gets 5
    // again.
    auto request = m_dialog->makeRequest(method, m_dialog->localCseq + 1);
    if (!request)
        throw SipError(QStringLiteral("InvalidStateError: the dialog has no usable target"));
    m_core->addCommonHeaders(*request);
    QString contentType;
    for (const QString &line : options.extraHeaders) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString name = line.left(colon).trimmed();
        if (colon > 0 && canonicalHeaderName(name) == QLatin1String("content-type")) {
            contentType = line.mid(colon + 1).trimmed();
            continue;
        }
        if (colon <= 0 || UaCore::isReservedHeader(name) || !request->addHeaderLine(line))
            throw SipError(QStringLiteral("Invalid header: ") + name);
    }
    if (!options.body.isEmpty()) {
        if (contentType.isEmpty())
            throw SipError(QStringLiteral("A body needs a Content-Type"));
        request->setBody(options.body, contentType);
    }
    m_dialog->nextCseq();
    QPointer<SipCall> self(this);
    // Copied, since `options` is a reference that may be gone when the response comes.
    auto callback = options.onResponse;
    m_core->send(std::move(*request),
        { .nextCseq = [self] { return self ? self->nextDialogCseq() : 0; },
            .onResponse =
                [self, callback](const SipMessage &response) {
                    if (self && callback && response.statusCode() >= 200)
                        callback(response.statusCode(), response.reasonPhrase());
                } });
    // A BYE sent this way ends the call as terminate() would. No further BYE is due, so
    // m_byeAfterAck is cleared and finish() can release the call at once.
    if (method.compare(QLatin1String("BYE"), Qt::CaseInsensitive) == 0) {
        const bool established = isEstablished();
        m_byeAfterAck = false;
        finish(established ? CallStateKind::Ended : CallStateKind::Failed, Originator::Local,
            QStringLiteral("Terminated"));
    }
}

} // namespace olvex::sipua
