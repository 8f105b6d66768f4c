/*
 * Keeps one connection to a Pusher-style server and turns its channel events into typed signals.
 * connect() fetches the server's settings over the REST API, checks the encryption, creates the
 * client if there is none and subscribes the channels queued until then; authorize() obtains the
 * signature for a private channel. Incoming events pass through onEvent(), which emits status
 * updates itself and leaves messages to publishMessage(). After a lost connection,
 * onClientConnected() and channelBack() hold reconnected() back until each known channel has
 * answered. disconnect() clears all of this and, through m_generation, stops a connect() that is
 * still waiting.
 */
#include "messaging_websocket_service.h"

#include "features/messaging/messaging_log.h"

#include "core/config/env_config.h"
#include "core/json/json_reader.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/http_failure.h"
#include "core/network/plain_text_rule.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage_service.h"

#include <olvex/platform/pusher_channels.h>

#include <QElapsedTimer>
#include <QJsonDocument>

#include <QCoro/QCoroTimer>

namespace olvex {

using platform::PusherConnectionState;
using namespace std::chrono;

// Let go by its owner (a reset, the container's end), the service disconnects at once rather
// than at its deferred delete: nothing queued on its connection may run for an owner that is gone.
const Provider<MessagingWebSocketService> messagingWebSocketProvider { QStringLiteral(
                                                                           "messagingWebSocketProvider"),
    [](ProviderContainer &c) {
        // Two owners are stacked: this pointer owns the object, and the one returned below only
        // calls disconnect() when its last copy goes. The deleter's capture keeps the object alive
        // during that call. disconnect() never awaits, so its work is done when it returns and the
        // dropped task leaves nothing pending.
        const std::shared_ptr<MessagingWebSocketService> service = makeProvided<MessagingWebSocketService>(
            c.readShared(apiClientProvider), c.readShared(secureStorageServiceProvider));
        return std::shared_ptr<MessagingWebSocketService>(
            service.get(), [service](MessagingWebSocketService *s) { s->disconnect(); });
    } };

namespace {

// Event names are matched exactly, including case. The sets for conversations are wider than those
// for lines: "message.created" counts as sent on a conversation channel, but on a line channel it
// is in neither set and is dropped.
const QSet<QString> lineReceived { QStringLiteral("message.received"),
    QStringLiteral("App\\Events\\NewMessage") };
const QSet<QString> lineSent { QStringLiteral("message.sent") };
// Copies the set above during static initialisation, so it has to stay below lineReceived in this
// file.
const QSet<QString> conversationReceived = lineReceived;
const QSet<QString> conversationSent { QStringLiteral("message.sent"), QStringLiteral("message.created"),
    QStringLiteral("App\\Events\\MessageSent"), QStringLiteral("App\\Events\\MessageCreated"),
    QStringLiteral("App\\Events\\SmsSent") };
const QSet<QString> conversationStatus { QStringLiteral("message.status.updated"),
    QStringLiteral("message.updated"), QStringLiteral("App\\Events\\MessageStatusChanged"),
    QStringLiteral("App\\Events\\SmsStatusUpdated") };
// These events need no status in their payload: onEvent() reports them with the fixed status
// "delivered".
const QSet<QString> conversationDelivery { QStringLiteral("message.delivered"),
    QStringLiteral("App\\Events\\MessageDelivered") };

QString stateName(MessagingWebSocketService::WebSocketState s)
{
    using S = MessagingWebSocketService::WebSocketState;
    switch (s) {
    case S::connecting:
        return QStringLiteral("connecting");
    case S::connected:
        return QStringLiteral("connected");
    case S::disconnected:
        return QStringLiteral("disconnected");
    case S::reconnecting:
        return QStringLiteral("reconnecting");
    case S::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can point out an enumerator added later.
    return {};
}

MessagingWebSocketService::WebSocketState fromClient(PusherConnectionState s)
{
    using S = MessagingWebSocketService::WebSocketState;
    switch (s) {
    case PusherConnectionState::connecting:
        return S::connecting;
    case PusherConnectionState::connected:
        return S::connected;
    case PusherConnectionState::disconnected:
        return S::disconnected;
    case PusherConnectionState::reconnecting:
        return S::reconnecting;
    case PusherConnectionState::error:
        return S::error;
    }
    return S::error;
}

// JSON numbers arrive as doubles, so a whole number is one that survives the trip through qint64:
// 42.0 passes, 42.5 becomes 42 and fails, and the text "42" fails because it is not a number.
bool isJsonInteger(const QJsonValue &v)
{
    return v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
}

// Absent, empty or undecodable data gives nothing; text is decoded and must hold an object.
std::optional<QJsonObject> readData(const QJsonValue &data)
{
    if (data.isObject())
        return data.toObject();
    // Numbers, arrays and null end here as well, without a log line.
    if (!data.isString() || data.toString().isEmpty())
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(data.toString().toUtf8(), &error);
    // The text "[1]" parses without an error but holds no object, hence the second test and its
    // own reason in the log.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcMessaging) << "Failed to decode event payload:"
                               << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                           : QStringLiteral("not an object"));
        return std::nullopt;
    }
    return doc.object();
}

// Only checks the type and returns nothing: absent and null pass, while a number or an object
// fails.
void requireOptionalText(const QJsonObject &data, const char *key)
{
    const QJsonValue v = data.value(QLatin1String(key));
    if (!v.isUndefined() && !v.isNull() && !v.isString())
        json::fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
}

// The strict reading: the id must be a whole number and the status a text. "error_message" is
// checked but not carried on, as MessageStatusUpdate has no field for it. Failures are left to the
// try blocks in onEvent().
MessageStatusUpdate readStatusEvent(const QJsonObject &data)
{
    const QJsonValue id = data.value(QLatin1String("message_id"));
    const QJsonValue status = data.value(QLatin1String("status"));
    if (!isJsonInteger(id))
        json::fail(QStringLiteral("\"message_id\" must be an integer"));
    if (!status.isString())
        json::fail(QStringLiteral("\"status\" must be a text"));
    requireOptionalText(data, "error_message");
    return { qint64(id.toDouble()), status.toString() };
}

} // namespace

MessagingWebSocketService::MessagingWebSocketService(
    std::shared_ptr<ApiClient> api, std::shared_ptr<SecureStorageService> storage, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_storage(std::move(storage))
{
}

MessagingWebSocketService::~MessagingWebSocketService() = default;

void MessagingWebSocketService::setState(WebSocketState state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so that a listener reading state() sees the new value. Setting the
    // same state again is silent.
    m_state = state;
    emit stateChanged();
}

QCoro::Task<void> MessagingWebSocketService::connect()
{
    // A second call during an attempt returns at once, so its task may finish before the
    // connection is up. The states reconnecting and error go on and try again.
    if (m_state == WebSocketState::connecting || m_state == WebSocketState::connected)
        co_return;
    if (m_refused) {
        qCInfo(lcMessaging)
            << "The real-time server refused this session: not connecting before the next sign-in";
        co_return;
    }
    // Set before the first co_await, so that a call made while the settings are being fetched
    // stops at the check above.
    setState(WebSocketState::connecting);
    // Remembers which session this attempt belongs to. If it starts at 3 and disconnect() makes it
    // 4, the attempt returns at its next check without touching the state.
    const quint64 generation = m_generation;
    const QPointer<MessagingWebSocketService> alive(this);
    // Has to be asked after each co_await, before any member is used. The pointer is tested first
    // because m_generation cannot be read once the object is gone.
    const auto superseded = [&] { return !alive || m_generation != generation; };
    try {
        const ApiResponse response = co_await m_api->get(ApiEndpoints::broadcastingConfig);
        if (superseded())
            co_return;
        // toObject() gives an empty object for anything else, so an answer of the wrong shape also
        // ends at the check below.
        const QJsonValue data = response.data.toObject().value(QLatin1String("data"));
        if (!data.isObject())
            json::fail(QStringLiteral("the configuration has no object \"data\""));
        const BroadcastConfig config = BroadcastConfig::fromJson(data.toObject());
        // Kept before the encryption checks, so config() also shows settings that are then turned
        // down.
        m_config = config;
        qCInfo(lcMessaging) << "Broadcast config:" << config.toString() << "host" << config.host;

        const QString apiBase = EnvConfig::apiBaseUrl();
        if (apiBase.startsWith(QLatin1String("https://")) && !config.useTLS)
            throw std::runtime_error("Refusing an unencrypted real-time connection for an https API");
        // Built only for plainTextRefusal(), which judges by scheme and host. The client receives
        // host, port and TLS through its options instead.
        QUrl server;
        server.setScheme(config.useTLS ? QStringLiteral("wss") : QStringLiteral("ws"));
        server.setHost(config.host);
        // The channel authorisations and the messages would cross the network readable.
        if (const auto refusal = plainTextRefusal(server))
            throw std::runtime_error(refusal->toStdString());
        const BroadcastConfig::AuthTarget auth = config.authTarget(apiBase);
        if (auth.warning)
            qCWarning(lcMessaging).noquote() << *auth.warning;
        // Renewed by each attempt and read by authorize() when it is called, so a kept client also
        // uses the latest path.
        m_authPath = auth.path;
        qCInfo(lcMessaging) << "Connecting to" << config.host << config.port << "TLS" << config.useTLS
                            << "auth" << auth.url;

        // A client left from an earlier attempt keeps the key, host, port and TLS it was created
        // with. New server settings reach a client only after disconnect() has removed the old
        // one.
        if (!m_client) {
            platform::PusherOptions options;
            options.key = config.key;
            options.host = config.host;
            options.port = config.port;
            options.useTLS = config.useTLS;
            options.authorize
                = [this](QString channel, QString socketId) { return authorize(channel, socketId); };
            m_client = Platform::require<platform::PusherChannels>().createConnection(std::move(options));
            QObject::connect(m_client.get(), &platform::PusherConnection::connected, this,
                [this](const QString &socketId) {
                    qCInfo(lcMessaging) << "WebSocket connected, socket id" << socketId;
                    onClientConnected();
                });
            QObject::connect(m_client.get(), &platform::PusherConnection::errorOccurred, this,
                [](const QString &message) { qCWarning(lcMessaging) << "WebSocket error:" << message; });
        } else {
            qCInfo(lcMessaging) << "Keeping the existing client";
        }
        // With a kclient kept from an earlier attempt, the old handler would otherwise stay and
        // each state change would be handled twice.
        QObject::disconnect(m_lifecycle);
        m_lifecycle = QObject::connect(m_client.get(), &platform::PusherConnection::stateChanged, this,
            &MessagingWebSocketService::onClientState);
        // Called after the handlers are in place, so that a state change during this call is
        // already seen.
        m_client->connect();
        // The queue fills only while there is no client, so it is emptied once here. A name whose
        // subscription fails also leaves it, and a later subscribe call asks again.
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            subscribeChannel(it.key(), it.value());
        m_pending.clear();
        // A kept client may be connected already, in which case no further state change need
        // arrive to say so.
        if (m_client->state() == PusherConnectionState::connected)
            setState(WebSocketState::connected);

        QElapsedTimer clock;
        clock.start();
        // onClientState() changes m_state while this loop sleeps. With the default limit of 10000
        // ms and steps of 100 ms that is about 100 rounds at most. Reconnecting does not end the
        // wait, because the client is still trying.
        while (m_state != WebSocketState::connected && clock.elapsed() < m_timing.connectTimeout.count()) {
            co_await QCoro::sleepFor(100ms);
            if (superseded())
                co_return;
            // Disconnected: the server refused us and the client gave up.
            if (m_state == WebSocketState::error || m_state == WebSocketState::disconnected)
                throw std::runtime_error("WebSocket connection failed");
        }
        if (m_state == WebSocketState::connected) {
            qCInfo(lcMessaging) << "Connected to" << config.host << config.port << "in" << clock.elapsed()
                                << "ms";
            co_return;
        }
        qCCritical(lcMessaging) << "WebSocket connection timed out after" << m_timing.connectTimeout.count()
                                << "ms";
        // The client and its handler stay in place after a timeout, so a connection that comes up
        // later still moves the state to connected.
        setState(WebSocketState::error);
    } catch (const std::exception &e) {
        // A failure that arrives after disconnect() must not turn the disconnected state into an
        // error, nor touch an object that is gone.
        if (superseded())
            co_return;
        qCWarning(lcMessaging) << "Failed to connect WebSocket:" << e.what();
        // A refusal by the server also ends here: onClientState() first sets disconnected, the
        // wait loop throws, and the final state is error with m_refused still set.
        setState(WebSocketState::error);
    } catch (...) {
        // Takes exceptions not derived from std::exception, so that these do not reach the caller
        // through the task either.
        if (superseded())
            co_return;
        qCWarning(lcMessaging) << "Failed to connect WebSocket: unknown failure";
        setState(WebSocketState::error);
    }
}

void MessagingWebSocketService::onClientState(PusherConnectionState state)
{
    qCInfo(lcMessaging).noquote() << "WebSocket lifecycle:" << stateName(fromClient(state));
    // The client reconnects by itself and gives up only when the server's close code says so.
    if (state == PusherConnectionState::disconnected) {
        qCWarning(lcMessaging) << "WebSocket disconnected: the server refused the connection";
        // Set before the state changes, so that a listener answering stateChanged with connect()
        // already meets the refusal. Only disconnect() clears it.
        m_refused = true;
    }
    setState(fromClient(state));
}

void MessagingWebSocketService::onClientConnected()
{
    // The first connection of a session has nothing to catch up on, so it is only noted.
    if (!m_wasConnected) {
        m_wasConnected = true;
        return;
    }
    m_catchingUp = true;
    // Starts again from all known channels, so a second loss during catching up waits for the full
    // set once more.
    m_awaitingChannels = QSet<QString>(m_channels.keyBegin(), m_channels.keyEnd());
    // The empty name removes nothing and only runs the check: with no channels at all,
    // reconnected() is emitted at once.
    channelBack({});
}

void MessagingWebSocketService::channelBack(const QString &name)
{
    // Called for a success and for a refusal alike. With two channels awaited, the first answer
    // leaves one and returns, and the second empties the set and emits. Outside a reconnect
    // m_catchingUp is false and nothing is emitted.
    m_awaitingChannels.remove(name);
    if (!m_catchingUp || !m_awaitingChannels.isEmpty())
        return;
    // Cleared before the signal, so that a channel subscribed by a listener cannot cause a second
    // one.
    m_catchingUp = false;
    qCInfo(lcMessaging) << "Reconnected with every channel subscribed again";
    emit reconnected();
}

QCoro::Task<void> MessagingWebSocketService::disconnect()
{
    // Synchronous on purpose: nothing can slip in between, and a connect under way from
    // before stops at its next step.
    ++m_generation;
    // Forgetting the refusal here is what lets the next session connect again.
    m_refused = false;
    m_wasConnected = false;
    m_catchingUp = false;
    m_awaitingChannels.clear();
    try {
        if (m_client) {
            for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
                m_client->unsubscribe(it.key());
        }
    } catch (const std::exception &e) {
        // Only logged, so that the rest of the clean-up still runs.
        qCWarning(lcMessaging) << "Failed to disconnect WebSocket:" << e.what();
    }
    m_channels.clear();
    m_pending.clear();
    // Releases whatever the callback holds. Call events need a new subscribeToCallEvents() in the
    // next session.
    m_onCallEnded = nullptr;
    // Cut before the client is closed: otherwise its disconnected state would reach
    // onClientState() and be taken for a refusal by the server.
    QObject::disconnect(m_lifecycle);
    if (m_client) {
        m_client->disconnect();
        m_client.reset();
    }
    // Comes after the clean-up, so that a listener calling connect() from stateChanged finds no
    // old client or channels.
    setState(WebSocketState::disconnected);
    qCInfo(lcMessaging) << "WebSocket disconnected";
    co_return;
}

QCoro::Task<QString> MessagingWebSocketService::authorize(QString channelName, QString socketId)
{
    qCInfo(lcMessaging) << "Authorising" << channelName << "for socket" << socketId;
    // What is needed later is copied before the first co_await, and the parameters are taken by
    // value, so the rest runs without touching the service, which may be gone by then.
    const std::shared_ptr<SecureStorageService> storage = m_storage;
    const std::shared_ptr<ApiClient> api = m_api;
    const QString path = m_authPath;
    // Only its presence matters here: without a token the request is not sent at all. The token
    // itself is not handed to post().
    const std::optional<QString> token = co_await storage->getToken();
    if (!token || token->isEmpty())
        throw std::runtime_error("Not signed in: no access token for the channel authorisation");
    qCDebug(lcMessaging) << "Auth headers: Authorization: Bearer ***, Accept: application/json";
    const QJsonObject body { { QStringLiteral("socket_id"), socketId },
        { QStringLiteral("channel_name"), channelName } };
    ApiResponse response;
    try {
        response = co_await api->post(path, QJsonValue(body));
    } catch (const HttpFailure &failure) {
        // Failures without an answer from the server have no status to report and are passed on
        // unchanged. With an answer, 403 gets its own text and, for example, 401 becomes
        // "Authentication failed with status 401".
        if (failure.kind() != HttpFailure::Kind::badResponse || !failure.response())
            throw;
        const int status = failure.response()->statusCode;
        if (status == 403)
            throw std::runtime_error("Authentication forbidden - insufficient permissions");
        throw std::runtime_error(
            QStringLiteral("Authentication failed with status %1").arg(status).toStdString());
    }
    const QJsonValue auth = response.data.toObject().value(QLatin1String("auth"));
    if (!auth.isString() || auth.toString().isEmpty())
        throw std::runtime_error("Authentication response missing auth key");
    co_return auth.toString();
}

// Needs an existing m_client. Both callers see to that: connect() has just ensured one, and
// subscribeOrKeep() queues the name when there is none.
platform::PusherChannel *MessagingWebSocketService::subscribeChannel(const QString &name, ChannelKind kind)
{
    try {
        platform::PusherChannel *channel = m_client->subscribe(name);
        m_channels.insert(name, channel);
        // Takes the part after the first dot: "private-conversation.42" gives 42 and
        // "private-tenant.5.calls" gives 5. New channel names must keep the id in that place,
        // since publishMessage() compares it with the message's conversation.
        const qint64 channelId = name.section('.', 1, 1).toLongLong();
        QObject::connect(channel, &platform::PusherChannel::eventReceived, this,
            [this, name, kind, channelId](const QString &event, const QJsonValue &data) {
                onEvent(name, kind, channelId, event, data);
            });
        QObject::connect(channel, &platform::PusherChannel::subscriptionSucceeded, this, [this, name] {
            qCInfo(lcMessaging).noquote() << "Subscribed to" << name;
            channelBack(name);
        });
        // A refused channel is forgotten, so that a later call asks again.
        QObject::connect(
            channel, &platform::PusherChannel::subscriptionFailed, this, [this, name](const QString &reason) {
                qCCritical(lcMessaging).noquote() << "Failed to subscribe to" << name + ':' << reason;
                // remove() tells whether the name was still known, so a channel already dropped is
                // not unsubscribed again.
                if (m_channels.remove(name) && m_client)
                    m_client->unsubscribe(name);
                // A refused channel counts as answered too, or it would hold back reconnected()
                // for all the others.
                channelBack(name);
            });
        return channel;
    } catch (const std::exception &e) {
        qCCritical(lcMessaging).noquote() << "Failed to subscribe to" << name + ':' << e.what();
        return nullptr;
    }
}

void MessagingWebSocketService::subscribeOrKeep(const QString &name, ChannelKind kind)
{
    // A repeated request changes nothing. A second set of handlers on the channel would publish
    // its events twice.
    if (m_channels.contains(name))
        return;
    if (!m_client) {
        qCInfo(lcMessaging).noquote() << "Not connected yet: subscribing to" << name << "once connected";
        m_pending.insert(name, kind);
        return;
    }
    // An existing client is enough, even if it is not connected at the moment.
    subscribeChannel(name, kind);
}

void MessagingWebSocketService::subscribeToPhoneNumber(qint64 phoneNumberId)
{
    subscribeOrKeep(QStringLiteral("private-phone-number.%1").arg(phoneNumberId), ChannelKind::line);
}

void MessagingWebSocketService::subscribeToConversation(qint64 conversationId)
{
    subscribeOrKeep(QStringLiteral("private-conversation.%1").arg(conversationId), ChannelKind::conversation);
}

void MessagingWebSocketService::subscribeToCallEvents(
    std::function<void()> onCallEnded, qint64 tenantId, qint64 userId)
{
    // There is one callback for both channels, and the latest replaces the earlier one even when
    // the channels are kept. It runs for each matching event, so an end reported on both channels
    // calls it twice.
    m_onCallEnded = std::move(onCallEnded);
    subscribeOrKeep(QStringLiteral("private-tenant.%1.calls").arg(tenantId), ChannelKind::calls);
    subscribeOrKeep(QStringLiteral("private-user.%1.calls").arg(userId), ChannelKind::calls);
}

void MessagingWebSocketService::onEvent(
    const QString &channel, ChannelKind kind, qint64 channelId, const QString &event, const QJsonValue &data)
{
    // Co-subscribers can send these; they are never the server's.
    if (event.startsWith(QLatin1String("client-"))) {
        qCDebug(lcMessaging) << "Ignored client event" << event << "on" << channel;
        return;
    }
    if (kind == ChannelKind::calls) {
        // The payload is not read, so the event counts even when it has no data. Other events on
        // these channels are dropped.
        if (event == QLatin1String(".call.ended") || event == QLatin1String("call.ended")) {
            qCInfo(lcMessaging) << "Call ended event" << event << "on" << channel;
            if (m_onCallEnded)
                m_onCallEnded();
        }
        return;
    }
    if (kind == ChannelKind::conversation) {
        qCInfo(lcMessaging) << "Conversation" << channelId << "event" << event;
        qCDebug(lcMessaging) << "Event data:" << data;
    }
    const std::optional<QJsonObject> payload = readData(data);
    if (!payload)
        return;

    // On a conversation channel the generic reading takes what the named handler did not.
    const bool isLine = kind == ChannelKind::line;
    const QSet<QString> &received = isLine ? lineReceived : conversationReceived;
    const QSet<QString> &sent = isLine ? lineSent : conversationSent;
    // A named message event needs an object under "message". Without one, a conversation event
    // goes on to the readings below, where a flat payload with "id" and "content" is still
    // published.
    if (received.contains(event) || sent.contains(event)) {
        const QJsonValue message = payload->value(QLatin1String("message"));
        if (message.isObject()) {
            publishMessage(message.toObject(), kind, channelId, sent.contains(event));
            return;
        }
        if (!message.isUndefined() && !message.isNull())
            qCWarning(lcMessaging) << "Failed to parse message event: \"message\" is not an object";
    }
    // Line channels carry only the named message events: no status and no generic reading for
    // them.
    if (isLine)
        return;
    try {
        if (conversationStatus.contains(event)) {
            const MessageStatusUpdate update = readStatusEvent(*payload);
            qCInfo(lcMessaging) << "Received status update:" << update.messageId << "->" << update.status;
            emit messageStatusUpdated(update);
            return;
        }
        if (conversationDelivery.contains(event)) {
            const QJsonValue id = payload->value(QLatin1String("message_id"));
            if (!isJsonInteger(id))
                json::fail(QStringLiteral("\"message_id\" must be an integer"));
            qCInfo(lcMessaging) << "Received delivery event:" << qint64(id.toDouble());
            emit messageStatusUpdated({ qint64(id.toDouble()), QStringLiteral("delivered") });
            return;
        }
    } catch (const std::exception &e) {
        // Not the end of the event: it goes on to the generic reading, which is more lenient. A
        // "message.updated" with the text "15" as "message_id" fails above, but is read as 15
        // below if it has a status.
        qCWarning(lcMessaging) << "Failed to parse status event:" << e.what();
    }

    // Events no named handler takes: recognised by their payload.
    const QString lower = event.toLower();
    // The protocol's own events are not messages, whatever their payload contains.
    if (lower.startsWith(QLatin1String("pusher:")) || lower.startsWith(QLatin1String("pusher_internal:")))
        return;
    try {
        if (lower.contains(QLatin1String("status")) || lower.contains(QLatin1String("delivered"))
            || lower.contains(QLatin1String("updated"))) {
            // "id" is used only when "message_id" is absent. A null "message_id" does not fall
            // back to it, and the status reading is then skipped.
            const QJsonValue id = payload->contains(QLatin1String("message_id"))
                ? payload->value(QLatin1String("message_id"))
                : payload->value(QLatin1String("id"));
            const QJsonValue status = payload->value(QLatin1String("status"));
            if (!id.isUndefined() && !id.isNull() && !status.isUndefined() && !status.isNull()) {
                requireOptionalText(*payload, "error_message");
                // Accepts ids and statuses of other types: the text "15" becomes 15, and the
                // number 3 as a status becomes "3".
                const qint64 messageId
                    = isJsonInteger(id) ? qint64(id.toDouble()) : id.toVariant().toString().toLongLong();
                const QString statusText
                    = status.isString() ? status.toString() : status.toVariant().toString();
                qCInfo(lcMessaging) << "Received status update:" << messageId << "->" << statusText;
                emit messageStatusUpdated({ messageId, statusText });
                return;
            }
        }
        // The order decides: a nested message comes first, then a flat one with "content", and
        // only then an id with a status. A flat message that also has a status is therefore
        // published as a message.
        if (payload->contains(QLatin1String("message"))) {
            publishMessage(
                json::asObject(payload->value(QLatin1String("message")), QStringLiteral("message")), kind,
                channelId, std::nullopt);
        } else if (payload->contains(QLatin1String("id")) && payload->contains(QLatin1String("content"))) {
            publishMessage(*payload, kind, channelId, std::nullopt);
        } else if (payload->contains(QLatin1String("id")) && payload->contains(QLatin1String("status"))) {
            // The id is renamed to the key readStatusEvent() expects, so its strict checks apply
            // here as well.
            emit messageStatusUpdated(
                readStatusEvent({ { QStringLiteral("message_id"), payload->value(QLatin1String("id")) },
                    { QStringLiteral("status"), payload->value(QLatin1String("status")) } }));
        }
    } catch (const std::exception &e) {
        qCWarning(lcMessaging) << "Could not parse event in generic handler:" << e.what();
    }
}

// `sent`: the stream the event names; none publishes by direction.
void MessagingWebSocketService::publishMessage(
    const QJsonObject &json, ChannelKind kind, qint64 channelId, std::optional<bool> sent)
{
    TimelineMessage message;
    try {
        message = TimelineMessage::fromJson(json);
    } catch (const std::exception &e) {
        qCWarning(lcMessaging) << "Failed to parse message event:" << e.what();
        return;
    }
    // On a conversation channel the channel decides: on channel 42, a message naming conversation
    // 7 is dropped, and one naming none is given 42. Line channels pass the message on as it was
    // read.
    if (kind == ChannelKind::conversation) {
        if (message.conversationId && *message.conversationId != channelId) {
            qCWarning(lcMessaging) << "Ignored message" << message.id << "of conversation"
                                   << *message.conversationId << "on the channel of conversation"
                                   << channelId;
            return;
        }
        message.conversationId = channelId;
    }
    qCDebug(lcMessaging) << "Received message event:" << message.id;
    // Without a stream named by the event, only an inbound message counts as received, and any
    // other direction counts as sent.
    if (sent.value_or(message.direction != MessageDirection::inbound))
        emit messageSent(message);
    else
        emit messageReceived(message);
}

} // namespace olvex
