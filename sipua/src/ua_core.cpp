/*
 * Ties one WebSocket connection to registration, calls and listeners. Incoming bytes are parsed,
 * then go to a matching transaction, to the call of their dialog, or to the handling of requests
 * outside a dialog; outgoing requests pass through sendAuthenticated, which answers digest
 * challenges by itself. start() must come first, since it creates the transaction layer. stop()
 * lets the farewell requests get their answers before the transport closes, and the Disconnected
 * state then resets everything for another start. Reports and shutdowns walk copies of the lists,
 * because the code they call may change them.
 */
#include "ua_core.h"

#include "digest.h"
#include "olvex/sipua/sip_error.h"
#include "random_token.h"
#include "registration.h"
#include "sip_call.h"
#include "sip_log.h"

#include <QRegularExpression>

#include <algorithm>

namespace olvex::sipua {

namespace {

// RFC 3261 section 8.2.2.1: a Request-URI of a scheme we cannot serve is answered 416, whether osip reads it
// or not.
bool hasUnsupportedScheme(const QString &requestUri)
{
    // "tel:123" yields "tel" and counts as unsupported, "SIP:bob@host" is lowered to "sip" and
    // passes, and "123" has no scheme at all.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = scheme.match(requestUri);
    if (!match.hasMatch())
        return false; // not a URI at all: a bad request
    const QString name = match.captured(1).toLower();
    return name != QLatin1String("sip") && name != QLatin1String("sips");
}

// The Request-URI of a start line with single spaces, or "".
QString requestUriOf(const QByteArray &data)
{
    const qsizetype end = data.indexOf("\r\n");
    // "INVITE tel:123 SIP/2.0" splits into three parts and gives "tel:123". A doubled space makes
    // an empty fourth part, so the result is "".
    const QStringList parts
        = QString::fromUtf8(data.left(end < 0 ? data.size() : end)).split(QLatin1Char(' '));
    return parts.size() == 3 ? parts[1] : QString();
}

} // namespace

// Names the headers that an application may not add to a call, because the stack writes them
// itself; startCall refuses them.
bool UaCore::isReservedHeader(const QString &name)
{
    static const QStringList reserved { "via", "from", "to", "call-id", "cseq", "contact", "route",
        "record-route", "content-length", "max-forwards", "authorization", "proxy-authorization" };
    return reserved.contains(canonicalHeaderName(name));
}

UaCore::UaCore(std::shared_ptr<MediaSessionFactory> media)
    : m_media(std::move(media))
    , m_registration(std::make_unique<Registration>(this))
{
    connect(&m_transport, &WsTransport::stateChanged, this, &UaCore::onTransportState);
    connect(&m_transport, &WsTransport::messageReceived, this, &UaCore::onMessage);
}

UaCore::~UaCore()
{
    // The listeners go first, so that nothing the abort or the deletions set off is reported to
    // them. The calls are deleted here while the core's members still exist.
    m_listeners.clear();
    m_transport.abort();
    for (const QPointer<SipCall> &call : std::as_const(m_calls))
        delete call.data();
}

void UaCore::addListener(UaListener *listener)
{
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void UaCore::removeListener(UaListener *listener)
{
    m_listeners.removeAll(listener);
}

template <class F> void UaCore::forEachListener(F &&deliver)
{
    // A listener may add or remove listeners while it is being told. The copy keeps the loop
    // valid, and the test inside skips one that was removed since; one added meanwhile waits for
    // the next report.
    const QList<UaListener *> listeners = m_listeners;
    for (UaListener *listener : listeners) {
        if (!m_listeners.contains(listener))
            continue;
        // Reports run from the event loop: a listener's exception must not end up there.
        try {
            deliver(listener);
        } catch (const std::exception &error) {
            qCWarning(lcSip) << "A SIP listener failed:" << maskNumbers(QString::fromUtf8(error.what()));
        }
    }
}

// A URL that the transport refuses throws before anything has changed. While connecting or
// connected the call does nothing, and the new settings are not taken over.
void UaCore::start(const UaSettings &settings)
{
    if (const auto refusal = WsTransport::refusal(settings.webSocketUrl))
        throw SipError(*refusal);
    const TransportState state = m_transport.state();
    if (state == TransportState::Connecting || state == TransportState::Connected)
        return;
    m_settings = settings;
    m_stopping = false;
    // Kept across reconnections: a proxy that lost our connection can still tell our dialogs' target apart.
    if (m_viaHost.isEmpty()) {
        // A random name under .invalid, which is reserved and resolves nowhere: a WebSocket client
        // has no address of its own to put in Via and Contact.
        m_viaHost = randomToken(12) + QStringLiteral(".invalid");
        m_contactUser = randomToken(8);
    }
    // Each start gets a new layer with the T1 of the new settings, so its idle signal has to be
    // connected again below.
    m_transactions = std::make_unique<TransactionLayer>(
        [this](const QByteArray &message) {
            qCDebug(lcSip).noquote() << "Sending:\n" << redactForLog(message);
            return m_transport.send(message);
        },
        m_settings.t1);
    connect(m_transactions.get(), &TransactionLayer::idle, this, [this] {
        if (m_stopping)
            closeWhenIdle();
    });
    // User info is left out so that credentials in the URL do not reach the log.
    qCDebug(lcSip) << "Connecting to" << m_settings.webSocketUrl.toString(QUrl::RemoveUserInfo);
    m_transport.open(m_settings.webSocketUrl, m_settings.origin, m_settings.connectTimeout,
        { m_settings.keepAliveInterval, m_settings.keepAliveTimeout });
}

void UaCore::registerAgain()
{
    if (!m_stopping && m_transport.state() == TransportState::Connected)
        m_registration->refresh();
}

// Set before the calls are shut down, m_stopping makes startCall and new INVITEs fail from then
// on. The BYEs go out first and the un-REGISTER after them; the connection closes once no request
// of ours is pending.
void UaCore::stop()
{
    if (m_stopping || m_transport.state() == TransportState::None
        || m_transport.state() == TransportState::Disconnected)
        return;
    m_stopping = true;
    const auto calls = m_calls;
    for (const QPointer<SipCall> &call : calls) {
        if (call)
            call->shutDown(/*signal=*/true);
    }
    // Without a connection there is nobody to say goodbye to, so the transport closes at once.
    if (m_transport.state() != TransportState::Connected) {
        m_transport.close();
        return;
    }
    m_registration->withdraw([this] { closeWhenIdle(); });
    // However the far ends answer, the transport closes within one transaction time-out.
    QTimer::singleShot(m_settings.t1 * 64, this, [this] {
        // With a T1 of 500 ms this fires after 32 s. If the transport has disconnected by then,
        // m_stopping is false again and nothing happens.
        if (m_stopping)
            m_transport.close();
    });
}

// True means that the object now deletes itself and the caller must let go of it; false means that
// nothing was scheduled and it is still the caller's. The listeners are dropped in both cases.
bool UaCore::finishStopInBackground()
{
    m_listeners.clear();
    if (!m_stopping || m_transport.state() != TransportState::Connected)
        return false;
    // deleteLater, because the transport is a member and is still emitting this signal.
    connect(&m_transport, &WsTransport::stateChanged, this, [this](TransportState state) {
        if (state == TransportState::Disconnected)
            deleteLater();
    });
    // The un-REGISTER and the BYEs get their answers, within one transaction time-out at most.
    QTimer::singleShot(m_settings.t1 * 64, this, &QObject::deleteLater);
    return true;
}

// Reached from the idle signal and from the end of the un-REGISTER, whichever comes last. Both
// conditions are tested again because idle() is queued and a new request may have gone out since.
void UaCore::closeWhenIdle()
{
    if (m_stopping && !m_transactions->hasPendingClient())
        m_transport.close();
}

bool UaCore::isRegistered() const
{
    return m_registration->isRegistered();
}

Call *UaCore::placeCall(const SipAddress &target, const CallOptions &options)
{
    if (!target.isValid())
        throw SipError(QStringLiteral("Invalid target"));
    return startCall(target.toUri(), target.user, options.extraHeaders);
}

// Throws without leaving a call behind: the state and every extra header are checked before the
// call is made.
SipCall *UaCore::startCall(
    const QString &targetUri, const QString &remoteUser, const QStringList &extraHeaders)
{
    if (!m_media)
        throw SipError(QStringLiteral("No media for calls"));
    if (m_transport.state() != TransportState::Connected || m_stopping)
        throw SipError(QStringLiteral("InvalidStateError: not connected"));
    for (const QString &line : extraHeaders) {
        const QString name = line.left(line.indexOf(QLatin1Char(':'))).trimmed();
        // Each line is tried on a throwaway request. A missing colon gives -1 and an empty name
        // gives 0, so both are refused, as is "Contact: x", which is reserved.
        auto probe = SipMessage::request(QStringLiteral("OPTIONS"), QStringLiteral("sip:probe.invalid"));
        if (line.indexOf(QLatin1Char(':')) <= 0 || isReservedHeader(name) || !probe->addHeaderLine(line))
            throw SipError(QStringLiteral("Invalid header: ") + name);
    }
    SipCall *call = SipCall::outgoing(this, targetUri, remoteUser, extraHeaders);
    m_calls.append(call);
    return call;
}

// Built from the two random parts kept by start(), so it stays the same across reconnections.
QString UaCore::contactUri() const
{
    return QStringLiteral("sip:") + m_contactUser + QLatin1Char('@') + m_viaHost
        + QStringLiteral(";transport=ws");
}

NameAddr UaCore::localIdentity() const
{
    return NameAddr { m_settings.displayName, m_settings.address.toUri(), {} };
}

// The same list goes out in the answer to OPTIONS and in a 405, so a newly handled method is
// announced only once it is added here.
QString UaCore::allowedMethods()
{
    return QStringLiteral("INVITE, ACK, CANCEL, BYE, OPTIONS, MESSAGE, INFO, NOTIFY, REFER");
}

QString UaCore::newTag()
{
    return randomToken(10);
}

QString UaCore::newCallId()
{
    return randomToken(22);
}

void UaCore::addCommonHeaders(SipMessage &request) const
{
    const QString transport = m_transport.isSecure() ? QStringLiteral("WSS") : QStringLiteral("WS");
    // Every new request needs its own branch, since the transaction table is keyed by it. The
    // z9hG4bK prefix marks the branch as unique, and keyOf relies on it.
    request.addHeader(QStringLiteral("Via"),
        QStringLiteral("SIP/2.0/") + transport + QLatin1Char(' ') + m_viaHost
            + QStringLiteral(";branch=z9hG4bK") + randomToken(16));
    request.addHeader(QStringLiteral("Max-Forwards"), QStringLiteral("70"));
    if (!m_settings.userAgent.isEmpty())
        request.addHeader(QStringLiteral("User-Agent"), m_settings.userAgent);
}

ClientTransaction *UaCore::send(SipMessage request, RequestHooks hooks)
{
    return sendAuthenticated(std::move(request), std::move(hooks), {});
}

// Sends the request and retries it when it is challenged. The list `answered` holds the realms
// already replied to in this chain and grows by one with each retry. Returns null before the first
// start(), and then no hook is called.
ClientTransaction *UaCore::sendAuthenticated(SipMessage request, RequestHooks hooks, QStringList answered)
{
    if (!m_transactions)
        return nullptr;
    const QString method = request.method();
    // A proxy that challenged us earlier on this connection gets credentials up front, which saves
    // a round trip. Only a first attempt does this; a retry carries what its own challenge asked
    // for. The nonce was used once in the answer to the challenge, so the next request counts 2,
    // then 3.
    if (answered.isEmpty() && m_proxyChallenge && !m_settings.password.isEmpty()
        && method != QLatin1String("REGISTER") && method != QLatin1String("CANCEL")
        && method != QLatin1String("ACK") && !request.hasHeader(QStringLiteral("Proxy-Authorization")))
        request.addHeader(QStringLiteral("Proxy-Authorization"),
            authorization(*m_proxyChallenge, request, ++m_proxyNonceCount));
    // Copied after the header above was added and before the request is moved away. The shared
    // pointer lets all copies of the handler use one message.
    auto original = std::make_shared<SipMessage>(request.clone());
    QPointer<UaCore> self(this);
    auto onResponse = [self, original, hooks, answered](const SipMessage &response) {
        if (!self)
            return;
        const int code = response.statusCode();
        // A CANCEL must keep the CSeq number of its INVITE, so it cannot be repeated with a higher
        // one; its 401 or 407 goes straight to the hook.
        if ((code == 401 || code == 407) && original->method() != QLatin1String("CANCEL")) {
            const auto challenge = DigestChallenge::fromResponse(response);
            // The prefix tells a proxy from a server with the same realm: "proxy example" and
            // "example" can each be answered once.
            const QString key = (code == 407 ? QStringLiteral("proxy ") : QString())
                + (challenge ? challenge->realm : QString());
            const UaSettings &settings = self->m_settings;
            // A second challenge for the same key means that the credentials were refused, unless
            // the server says that only the nonce was stale. The limit also ends a chain of stale
            // challenges: sizes 0 to 3 pass, so there are at most four retries.
            if (challenge && !settings.password.isEmpty() && (!answered.contains(key) || challenge->stale)
                && answered.size() < 4) {
                if (challenge->proxy) {
                    self->m_proxyChallenge = challenge;
                    // The retry below uses count 1 with this nonce, so the next request starts
                    // from 2.
                    self->m_proxyNonceCount = 1;
                }
                SipMessage retry = original->clone();
                // The hook keeps the number in step with the dialog's own counter. Without one, an
                // original 7 gives 0, which is too low, and so 8.
                quint32 cseq = hooks.nextCseq ? hooks.nextCseq() : 0;
                if (cseq <= original->cseqNumber())
                    cseq = original->cseqNumber() + 1;
                retry.setCseq(cseq, original->method());
                // The retry is a transaction of its own and needs its own key.
                retry.setTopViaBranch(QStringLiteral("z9hG4bK") + randomToken(16));
                const QString header = challenge->proxy ? QStringLiteral("Proxy-Authorization")
                                                        : QStringLiteral("Authorization");
                // The copy may still hold credentials for the old nonce, for instance those added
                // up front.
                retry.removeHeader(header);
                retry.addHeader(header, self->authorization(*challenge, *original, 1));
                // The challenge is dealt with here and is not shown to onResponse. The retry calls
                // hooks.sent with the new transaction.
                self->sendAuthenticated(std::move(retry), hooks, answered + QStringList { key });
                return;
            }
        }
        if (hooks.onResponse)
            hooks.onResponse(response);
    };
    ClientTransaction *transaction = m_transactions->send(std::move(request), onResponse);
    // Called for every attempt, since a retry replaces the transaction that the caller got as the
    // return value. A failed send is reported from the event loop, so it comes after this call.
    if (hooks.sent)
        hooks.sent(transaction);
    return transaction;
}

QString UaCore::authorization(
    const DigestChallenge &challenge, const SipMessage &request, quint32 nonceCount) const
{
    // Without a separate authorization user, the user part of the address signs in.
    const QString user
        = m_settings.authorizationUser.isEmpty() ? m_settings.address.user : m_settings.authorizationUser;
    return authorizationValue(challenge, user, m_settings.password, request.method(), request.requestUri(),
        randomToken(16), nonceCount);
}

// Sends without a transaction, for messages that expect no tracking; false before the first
// start().
bool UaCore::transmit(const SipMessage &message)
{
    return m_transactions && m_transactions->transmit(message);
}

MediaSessionConfig UaCore::mediaConfig() const
{
    return MediaSessionConfig { m_settings.iceServers, m_settings.iceGatheringTimeout };
}

void UaCore::reportRegistration(RegistrationState state, const QString &cause)
{
    forEachListener([&](UaListener *listener) { listener->registrationStateChanged(state, cause); });
    // The exchange runs only when the state is Registered, so the flag survives the states before
    // it and is then used up: each reconnection refreshes the calls once.
    if (state != RegistrationState::Registered || !std::exchange(m_refreshCalls, false))
        return;
    // Reachable again: the far ends learn our new connection from a target refresh of each call.
    const auto calls = m_calls;
    for (const QPointer<SipCall> &call : calls) {
        if (call)
            call->refreshAfterReconnect();
    }
}

void UaCore::reportCall(Call *call, const CallStateEvent &event)
{
    forEachListener([&](UaListener *listener) { listener->callStateChanged(call, event); });
}

void UaCore::reportReinvite(Call *call, ReinviteOffer &offer)
{
    forEachListener([&](UaListener *listener) { listener->onNewReinvite(call, offer); });
}

void UaCore::reportMessage(const IncomingMessage &message)
{
    forEachListener([&](UaListener *listener) { listener->onNewMessage(message); });
}

void UaCore::releaseCall(SipCall *call)
{
    // Out of the list at once but deleted later, so a call can be released from one of its own
    // methods.
    m_calls.removeAll(call);
    call->deleteLater();
}

void UaCore::onTransportState(TransportState state)
{
    qCDebug(lcSip) << "Transport state" << int(state);
    if (state == TransportState::Connected) {
        forEachListener(
            [](UaListener *listener) { listener->transportStateChanged(TransportState::Connected); });
        // The state is asked again because a listener may have stopped or closed the connection in
        // the report above.
        if (m_settings.registerOnStart && !m_stopping && m_transport.state() == TransportState::Connected)
            m_registration->start();
        return;
    }
    if (state == TransportState::Disconnected) {
        m_proxyChallenge.reset(); // the next connection may reach another server
        // Cleared before the calls are told, so that no transaction handler reaches a call while
        // it is being ended or suspended.
        if (m_transactions)
            m_transactions->clear();
        const auto calls = m_calls;
        for (const QPointer<SipCall> &call : calls) {
            if (!call)
                continue;
            if (m_stopping)
                call->shutDown(/*signal=*/false);
            else
                call->transportLost();
        }
        // Read after transportLost(), so it tells whether a surviving call needs a refresh once we
        // are registered again.
        m_refreshCalls = std::any_of(m_calls.cbegin(), m_calls.cend(),
            [](const QPointer<SipCall> &call) { return call && call->awaitsRefresh(); });
        m_registration->reset();
        // Reset before the report below, so that a listener may call start() from it.
        m_stopping = false;
    }
    forEachListener([state](UaListener *listener) { listener->transportStateChanged(state); });
}

void UaCore::onMessage(const QByteArray &data)
{
    qCDebug(lcSip).noquote() << "Received:\n" << redactForLog(data);
    auto message = SipMessage::parse(data);
    if (!message || !message->hasMandatoryHeaders()) {
        rejectMalformed(data, message);
        return;
    }
    if (message->isRequest())
        onRequest(*message);
    else
        onResponse(*message);
}

// Answers a request that cannot be processed, where enough of it is readable. A parsed one needs a
// Via, as the response travels back by it; an unparsed one is answered from its raw lines.
// Responses and ACKs are dropped, since neither may be answered.
void UaCore::rejectMalformed(const QByteArray &data, const std::optional<SipMessage> &parsed)
{
    qCWarning(lcSip) << "Dropped a malformed SIP message of" << data.size() << "bytes";
    std::optional<SipMessage> response;
    if (parsed && parsed->isRequest() && parsed->method() != QLatin1String("ACK")) {
        if (parsed->hasHeader(QStringLiteral("via")))
            response = SipMessage::response(*parsed, 400, QStringLiteral("Bad Request"));
    } else if (!parsed && !data.startsWith("ACK ")) {
        response = hasUnsupportedScheme(requestUriOf(data))
            ? SipMessage::responseToUnparsed(data, 416, QStringLiteral("Unsupported URI Scheme"))
            : SipMessage::responseToUnparsed(data, 400, QStringLiteral("Bad Request"));
    }
    if (!response)
        return;
    // A response needs a To tag. It is made up here because no transaction exists to supply one.
    if (response->to() && response->toTag().isEmpty())
        response->setToTag(newTag());
    transmit(*response);
}

void UaCore::onResponse(const SipMessage &response)
{
    if (!m_transactions || m_transactions->handleResponse(response))
        return;
    // A 2xx retransmitted after its INVITE transaction ended still needs its ACK.
    if (response.cseqMethod() == QLatin1String("INVITE") && response.statusCode() / 100 == 2) {
        // In a response the From tag is ours and the To tag is the far end's; in a request it is
        // the other way round, so the callers below swap the two.
        if (SipCall *call = findCall(response.callId(), response.fromTag(), response.toTag()))
            call->receiveLate2xx(response);
        return;
    }
    qCDebug(lcSip) << "Response matches no transaction:" << response.statusCode() << response.cseqMethod();
}

void UaCore::onRequest(const SipMessage &request)
{
    if (!m_transactions || m_transactions->absorbRequest(request))
        return;
    const QString method = request.method();
    // Taken out before a server transaction is made, because an ACK is not answered. Those for
    // failure responses were absorbed above, so this one belongs to a dialog, and without a call
    // it is dropped.
    if (method == QLatin1String("ACK")) {
        if (SipCall *call = findCall(request.callId(), request.toTag(), request.fromTag()))
            call->receiveAck(request);
        return;
    }
    // Made before the checks, so that each refusal goes out with a To tag through the transaction.
    ServerTransaction *transaction = m_transactions->createServer(request.clone());
    if (request.version() != QLatin1String("SIP/2.0")) {
        transaction->respond(505);
        return;
    }
    if (hasUnsupportedScheme(request.requestUri())) {
        transaction->respond(416);
        return;
    }
    // "sip:bob@host?Subject=x" carries a header and is refused, like a URI that cannot be parsed.
    if (const auto uri = parseUri(request.requestUri()); !uri || uri->hasHeaders) {
        // Headers belong in a URI we are told to send to, never in one we are reached at.
        transaction->respond(400);
        return;
    }
    // Comes before the Require check, so a CANCEL is not refused for its extensions. It is matched
    // to its INVITE by the shared branch; with no such transaction, or none owned by a call, the
    // answer is 481.
    if (method == QLatin1String("CANCEL")) {
        ServerTransaction *invite = m_transactions->inviteServerFor(request);
        for (const QPointer<SipCall> &call : std::as_const(m_calls)) {
            if (call && invite && call->ownsInvite(invite)) {
                // The loop is left right after this, so a change to m_calls made by the call does
                // not matter.
                call->receiveCancel(transaction);
                return;
            }
        }
        transaction->respond(481);
        return;
    }
    // No extension is supported: every tag the request requires is named back.
    QStringList required;
    for (const QString &value : request.headerValues(QStringLiteral("require"))) {
        // "100rel, timer" gives two tags, and both return in Unsupported; blanks and empty parts
        // are skipped.
        for (const QString &tag : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!tag.trimmed().isEmpty())
                required.append(tag.trimmed());
        }
    }
    if (!required.isEmpty()) {
        SipMessage response = transaction->makeResponse(420);
        response.addHeader(QStringLiteral("Unsupported"), required.join(QStringLiteral(", ")));
        transaction->respond(response);
        return;
    }
    // A To tag means that the sender believes in an existing dialog. If no call knows it, 481
    // tells it that the dialog is gone.
    if (!request.toTag().isEmpty()) {
        if (SipCall *call = findCall(request.callId(), request.toTag(), request.fromTag()))
            call->receiveRequest(transaction);
        else
            transaction->respond(481);
        return;
    }
    onOutOfDialogRequest(transaction);
}

void UaCore::onOutOfDialogRequest(ServerTransaction *transaction)
{
    // Refers into the transaction, which a final response only schedules for deletion, so it stays
    // readable to the end of this method.
    const SipMessage &request = transaction->request();
    const QString method = request.method();
    if (method == QLatin1String("INVITE")) {
        if (m_stopping || !m_media) {
            transaction->respond(480);
            return;
        }
        // Refused before it rings: nothing of it reaches the listeners or the calls already up.
        const auto live = std::count_if(m_calls.cbegin(), m_calls.cend(),
            [](const QPointer<SipCall> &call) { return call && !call->isOver(); });
        // Calls that are over but not yet released do not count. With maxCalls at 2, a third
        // INVITE gets 486 while two calls are live.
        if (live >= m_settings.maxCalls) {
            transaction->respond(486);
            return;
        }
        if (SipCall *call = SipCall::incoming(this, transaction))
            m_calls.append(call);
        return;
    }
    if (method == QLatin1String("OPTIONS")) {
        SipMessage response = transaction->makeResponse(200);
        response.addHeader(QStringLiteral("Allow"), allowedMethods());
        response.addHeader(QStringLiteral("Accept"), QStringLiteral("application/sdp"));
        transaction->respond(response);
        return;
    }
    if (method == QLatin1String("MESSAGE")) {
        // Answered first, so the sender does not wait for the listeners. A missing or unreadable
        // From still gets reported, with empty fields.
        transaction->respond(200);
        const NameAddr from = request.from().value_or(NameAddr {});
        const auto uri = parseUri(from.uri);
        reportMessage(IncomingMessage { uri ? uri->user : QString(), from.displayName, from.uri,
            request.contentType(), request.body(), nullptr });
        return;
    }
    // These make sense only inside a dialog, and the request names none. UPDATE and PRACK are
    // answered here too, though allowedMethods() does not list them.
    if (method == QLatin1String("BYE") || method == QLatin1String("INFO") || method == QLatin1String("NOTIFY")
        || method == QLatin1String("REFER") || method == QLatin1String("UPDATE")
        || method == QLatin1String("PRACK")) {
        transaction->respond(481);
        return;
    }
    // A 405 has to say which methods are allowed.
    SipMessage response = transaction->makeResponse(405);
    response.addHeader(QStringLiteral("Allow"), allowedMethods());
    transaction->respond(response);
}

// The tags are given as seen from our side, whichever way the message travelled. Entries whose
// call was deleted are null and are skipped.
SipCall *UaCore::findCall(const QString &callId, const QString &localTag, const QString &remoteTag) const
{
    for (const QPointer<SipCall> &call : m_calls) {
        if (call && call->matchesDialog(callId, localTag, remoteTag))
            return call;
    }
    return nullptr;
}

} // namespace olvex::sipua
