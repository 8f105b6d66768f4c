#include "sip_call.h"

#include "olvex/sipua/reason_phrase.h"
#include "olvex/sipua/sip_error.h"
#include "sip_log.h"
#include "transaction_layer.h"
#include "ua_core.h"

namespace olvex::sipua {

using namespace std::chrono_literals;

// What every call shares: its timers and media session, its reports up to the last one, and the requests
// within its dialog.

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
        m_state = SessionState::Canceled;
        finish(CallStateKind::Failed, Originator::Local, QStringLiteral("Canceled"));
    });
    m_retransmitTimer.setSingleShot(true);
    connect(&m_retransmitTimer, &QTimer::timeout, this, [this, t1] {
        if (!m_unacked2xx)
            return;
        m_core->transmit(*m_unacked2xx);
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
    if (m_media && !m_ended)
        m_media->close();
}

std::unique_ptr<MediaSession> SipCall::createMedia(UaCore *core)
{
    try {
        return core->mediaFactory()->createSession(core->mediaConfig());
    } catch (const std::exception &error) {
        qCWarning(lcSip) << "No media session for a call:" << maskNumbers(QString::fromUtf8(error.what()));
    }
    return nullptr;
}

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

void SipCall::deliver(const CallStateEvent &event)
{
    // A call's first report is always its initiation.
    if (!m_initiated) {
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
            m_referObserver = nullptr;
            observer(200, QStringLiteral("OK"), true);
        } else if (event.kind == CallStateKind::Failed || event.kind == CallStateKind::Ended) {
            m_referObserver = nullptr;
            const int code = event.statusCode >= 300 ? event.statusCode : 487;
            observer(code,
                event.statusCode >= 300 ? event.reasonPhrase : reasonPhrase(487).value_or(QString()), true);
        }
    }
    m_core->reportCall(this, event);
}

void SipCall::finish(CallStateKind kind, Originator originator, const QString &cause, int statusCode,
    const QString &reasonPhrase)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_state != SessionState::Canceled)
        m_state = SessionState::Terminated;
    m_cancelGuard.stop();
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

void SipCall::releaseWhenQuiet()
{
    if (m_ended && !m_byeAfterAck && !m_released) {
        m_released = true;
        m_core->releaseCall(this);
    }
}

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

// ---- Requests within the dialog ----

void SipCall::receiveRequest(ServerTransaction *transaction)
{
    const SipMessage &request = transaction->request();
    const QString method = request.method();
    if (isOver()) {
        transaction->respond(method == QLatin1String("BYE") ? 200 : 481);
        return;
    }
    if (!m_dialog->acceptRemoteCseq(request.cseqNumber())) {
        transaction->respond(500, QStringLiteral("Server Internal Error"));
        return;
    }
    if (method == QLatin1String("BYE")) {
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

void SipCall::sendRequest(const QString &method, const RequestOptions &options)
{
    if (isOver() || !m_dialog || m_dialog->remoteTag.isEmpty())
        throw SipError(QStringLiteral("InvalidStateError: the call has no dialog"));
    static const QStringList ownMethods { "INVITE", "ACK", "CANCEL" };
    if (!isToken(method) || ownMethods.contains(method.toUpper()))
        throw SipError(QStringLiteral("Unsupported request: ") + method);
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
    auto callback = options.onResponse;
    m_core->send(std::move(*request),
        { .nextCseq = [self] { return self ? self->nextDialogCseq() : 0; },
            .onResponse =
                [self, callback](const SipMessage &response) {
                    if (self && callback && response.statusCode() >= 200)
                        callback(response.statusCode(), response.reasonPhrase());
                } });
    if (method.compare(QLatin1String("BYE"), Qt::CaseInsensitive) == 0) {
        const bool established = isEstablished();
        m_byeAfterAck = false;
        finish(established ? CallStateKind::Ended : CallStateKind::Failed, Originator::Local,
            QStringLiteral("Terminated"));
    }
}

} // namespace olvex::sipua
