/*
 * Runs a WebSocket listener and an HTTP signing route that share one key, one secret and one set
 * of refused channels, so the signature a client fetches over HTTP equals the one recomputed when
 * it subscribes. A new socket becomes a Client in m_clients, passes the key and protocol checks
 * and gets the handshake; from then on its text frames are parsed and dispatched by event name.
 * Outgoing text goes through one function that records it and sends it, while binary messages
 * bypass the record. A Client lives until its socket reports disconnected, and that handler alone
 * frees it.
 */
#include "olvex/test/pusher_test_server.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace olvex::testing {

namespace {

// Writes no spaces or line breaks. Also used to turn an object into the text that the protocol
// carries as a string inside "data".
QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// An object or array is encoded here and again with the frame around it, so {"a":1} travels as
// "data":"{\"a\":1}". Strings, numbers, booleans and null pass through unchanged.
QJsonValue asJsonText(const QJsonValue &data)
{
    if (data.isObject())
        return QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    if (data.isArray())
        return QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
    return data;
}

// Looks at the name's prefix only: true means the channel needs a signature, not that one has been
// checked.
bool isAuthorised(const QString &channel)
{
    return channel.startsWith(QLatin1String("private-")) || channel.startsWith(QLatin1String("presence-"));
}

// The body of POST /auth: JSON, or a form as browsers and the reference client post it.
QJsonObject authFields(const QHttpServerRequest &request)
{
    // A prefix test, so a charset after the media type still counts as a form. Any other type is
    // read as JSON; a malformed body gives an empty object, which the route answers with 422.
    if (!request.value("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return QJsonDocument::fromJson(request.body()).object();
    QByteArray body = request.body();
    // QUrlQuery leaves '+' alone, so it becomes a space here, before percent-decoding. Done
    // afterwards it would also hit real plus signs: "a+b%2Bc" must give "a b+c".
    body.replace('+', ' ');
    QJsonObject fields;
    for (const auto &[name, value] : QUrlQuery(QString::fromLatin1(body)).queryItems(QUrl::FullyDecoded))
        fields.insert(name, value);
    return fields;
}

} // namespace

PusherTestServer::PusherTestServer(QString key, QString secret, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_secret(std::move(secret))
{
    // Started once here and not in start(), so open times before and after a restart are on one
    // scale.
    m_clock.start();
}

PusherTestServer::~PusherTestServer()
{
    stop();
}

QString PusherTestServer::sign(
    const QString &key, const QString &secret, const QString &socketId, const QString &channel)
{
    // The socket id is part of the signed text, so a signature holds for one connection and one
    // channel only.
    const QByteArray mac = QMessageAuthenticationCode::hash(
        (socketId + ':' + channel).toUtf8(), secret.toUtf8(), QCryptographicHash::Sha256);
    return key + ':' + QString::fromLatin1(mac.toHex());
}

bool PusherTestServer::start(quint16 port)
{
    m_server
        = std::make_unique<QWebSocketServer>(QStringLiteral("pusher-test"), QWebSocketServer::NonSecureMode);
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    connect(m_server.get(), &QWebSocketServer::newConnection, this, &PusherTestServer::onNewConnection);

    // The HTTP side takes a free port on each start, even when the WebSocket port is given, so
    // authUrl() has to be read again after a restart.
    m_http = std::make_unique<QHttpServer>();
    m_http->route(
        QStringLiteral("/auth"), QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
            const QJsonObject body = authFields(request);
            const QString socketId = body.value(QLatin1String("socket_id")).toString();
            const QString channel = body.value(QLatin1String("channel_name")).toString();
            if (socketId.isEmpty() || channel.isEmpty())
                return QHttpServerResponse(
                    QJsonObject { { "message", "socket_id and channel_name are required" } },
                    QHttpServerResponder::StatusCode::UnprocessableEntity);
            // The same set is checked again on subscribe, so a channel refused after its signature
            // was handed out is still turned down.
            if (m_refused.contains(channel))
                return QHttpServerResponse(
                    QJsonObject { { "message", "Forbidden" } }, QHttpServerResponder::StatusCode::Forbidden);
            return QHttpServerResponse(QJsonObject { { "auth", sign(m_key, m_secret, socketId, channel) } });
        });
    m_authPort = m_http->listen(QHostAddress::LocalHost, 0);
    return m_authPort != 0;
}

void PusherTestServer::stop()
{
    // Clients go first, while the server that owns their sockets still exists: the disconnected
    // handlers then record the close codes and free the Client objects. A second call finds
    // nothing to do, so the destructor may follow an explicit stop().
    abortAll();
    m_http.reset();
    if (m_server)
        m_server->close();
    m_server.reset();
}

quint16 PusherTestServer::port() const
{
    // 0 while there is no server, both before start() and after stop().
    return m_server ? m_server->serverPort() : 0;
}
quint16 PusherTestServer::authPort() const
{
    return m_authPort;
}
QString PusherTestServer::authUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/auth").arg(m_authPort);
}

void PusherTestServer::onNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        m_openTimes.append(m_clock.elapsed());
        const int n = m_nextSocket++;
        // Ids follow the counter: the first connection is "1.4007", the second "2.4014". The
        // counter is not reset by stop(), so an id is not reused after a restart.
        auto *client = new Client { socket, QStringLiteral("%1.%2").arg(n).arg(4000 + 7 * n), {} };
        m_clients.append(client);
        // The handlers are connected before the checks below, so a refused connection also leaves
        // a close code and emits clientDisconnected, though it had no clientConnected.
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, client](const QString &text) { onText(client, text); });
        // Either side's close frame; a connection that ends without one never says this.
        connect(socket, &QWebSocket::aboutToClose, this, [client] { client->closeFrameSeen = true; });
        connect(socket, &QWebSocket::disconnected, this, [this, client] {
            m_closeCodes.append(client->closeFrameSeen
                    ? int(client->socket->closeCode())
                    : int(QWebSocketProtocol::CloseCodeAbnormalDisconnection));
            // Removed before the signal, so a slot that asks for the connection count no longer
            // sees this client. The socket is deleted later because this runs inside its own
            // signal; the Client goes last because the lines above still read it.
            m_clients.removeOne(client);
            emit clientDisconnected(client->socketId);
            client->socket->deleteLater();
            delete client;
        });

        const QUrl url = socket->requestUrl();
        const QUrlQuery query(url);
        // The path must match exactly, and it is checked first: a wrong key together with a wrong
        // protocol is answered with 4001, not 4007.
        if (url.path() != QStringLiteral("/app/") + m_key) {
            socket->close(QWebSocketProtocol::CloseCode(4001), QStringLiteral("App key not in this cluster"));
            continue;
        }
        if (query.queryItemValue(QStringLiteral("protocol")) != QLatin1String("7")) {
            socket->close(
                QWebSocketProtocol::CloseCode(4007), QStringLiteral("Unsupported protocol version"));
            continue;
        }
        if (m_closeOnOpen != 0) {
            sendEvent(client, QStringLiteral("pusher:error"),
                QJsonObject { { "code", m_closeOnOpen },
                    { "message", "Server is closing. Please reconnect shortly." } });
            socket->close(QWebSocketProtocol::CloseCode(m_closeOnOpen), QStringLiteral("Server is closing"));
            continue;
        }
        // Emitted even when the handshake is withheld, so a test can wait for the connection in
        // that mode too.
        emit clientConnected(client->socketId);
        if (!m_withholdHandshake) {
            sendEvent(client, QStringLiteral("pusher:connection_established"),
                compact({ { "socket_id", client->socketId }, { "activity_timeout", m_activityTimeout } }));
        }
    }
}

void PusherTestServer::onText(Client *client, const QString &text)
{
    // Recorded and signalled before parsing, so malformed frames show up as well. They then parse
    // to an empty object, match no event and get no answer.
    if (m_recording)
        m_frames.append({ true, client->socketId, text });
    emit frameFromClient(client->socketId, text);
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString event = frame.value(QLatin1String("event")).toString();
    QJsonValue dataValue = frame.value(QLatin1String("data"));
    // Accepts "data" both as an object and as JSON text holding one; the branches below see an
    // object either way.
    if (dataValue.isString())
        dataValue = QJsonDocument::fromJson(dataValue.toString().toUtf8()).object();
    const QJsonObject data = dataValue.toObject();

    if (event == QLatin1String("pusher:ping")) {
        if (m_answerPings)
            sendEvent(client, QStringLiteral("pusher:pong"), QJsonObject {});
    } else if (event == QLatin1String("pusher:subscribe")) {
        const QString channel = data.value(QLatin1String("channel")).toString();
        const bool needsAuth = isAuthorised(channel);
        // The expected value is computed from this connection's id. After a reconnect, a signature
        // made for "1.4007" fails on "2.4014" and the client has to fetch a new one. Public
        // channels skip the comparison.
        const bool signatureOk = !needsAuth
            || data.value(QLatin1String("auth")).toString()
                == sign(m_key, m_secret, client->socketId, channel);
        // Refusal also covers public channels and valid signatures.
        if (!signatureOk || m_refused.contains(channel)) {
            const QJsonObject error { { "type", "AuthError" },
                { "error", signatureOk ? "Subscription refused" : "Invalid signature" }, { "status", 401 } };
            sendEvent(client, QStringLiteral("pusher:subscription_error"), compact(error), channel);
            return;
        }
        // Added and confirmed before the signal, so a slot on subscribed can publish at once and
        // the client gets the confirmation first. Subscribing twice confirms twice, but the set
        // keeps one entry and events arrive once.
        client->channels.insert(channel);
        sendEvent(
            client, QStringLiteral("pusher_internal:subscription_succeeded"), QStringLiteral("{}"), channel);
        emit subscribed(client->socketId, channel);
    } else if (event == QLatin1String("pusher:unsubscribe")) {
        client->channels.remove(data.value(QLatin1String("channel")).toString());
    } else if (event.startsWith(QLatin1String("client-"))) {
        // Client events carry the channel at the top level of the frame, not inside "data".
        relayClientEvent(client, text, event, frame.value(QLatin1String("channel")).toString());
    }
}

// As the protocol has it: only on an authorised channel the sender is subscribed to, and to
// every other subscriber, the frame as it came.
void PusherTestServer::relayClientEvent(
    Client *from, const QString &text, const QString &event, const QString &channel)
{
    if (!isAuthorised(channel) || !from->channels.contains(channel)) {
        const QJsonObject error { { "message",
                                      QStringLiteral("Client event %1 rejected: only on a private or "
                                                     "presence channel the client is subscribed to")
                                          .arg(event) },
            { "code", QJsonValue() } };
        sendEvent(from, QStringLiteral("pusher:error"), error);
        return;
    }
    // The sender gets no copy and no acknowledgement. The original text is passed on, so its
    // spacing and key order survive.
    for (Client *client : std::as_const(m_clients)) {
        if (client != from && client->channels.contains(channel))
            sendTo(client, text);
    }
}

void PusherTestServer::sendTo(Client *client, const QString &text)
{
    // One entry for each recipient: an event published to three subscribers adds three frames.
    if (m_recording)
        m_frames.append({ false, client->socketId, text });
    client->socket->sendTextMessage(text);
}

void PusherTestServer::sendEvent(
    Client *client, const QString &event, const QJsonValue &data, const QString &channel)
{
    QJsonObject frame { { "event", event }, { "data", data } };
    // The key is left out, not sent empty, for events that belong to the connection. "data" goes
    // in as given; callers that need it as text encode it first.
    if (!channel.isEmpty())
        frame.insert(QStringLiteral("channel"), channel);
    sendTo(client, compact(frame));
}

void PusherTestServer::publish(const QString &channel, const QString &event, const QJsonValue &data)
{
    const QString text
        = compact({ { "event", event }, { "channel", channel }, { "data", asJsonText(data) } });
    for (Client *client : std::as_const(m_clients)) {
        if (client->channels.contains(channel))
            sendTo(client, text);
    }
}

void PusherTestServer::sendRawToAll(const QString &text)
{
    // Ignores subscriptions and does not check the text, so malformed frames can be sent.
    for (Client *client : std::as_const(m_clients))
        sendTo(client, text);
}

void PusherTestServer::sendBinaryToAll(const QByteArray &bytes)
{
    for (Client *client : std::as_const(m_clients))
        client->socket->sendBinaryMessage(bytes);
}

void PusherTestServer::pingAll()
{
    for (Client *client : std::as_const(m_clients))
        sendEvent(client, QStringLiteral("pusher:ping"), QJsonObject {});
}

void PusherTestServer::closeAll(int code, const QString &reason)
{
    for (Client *client : std::as_const(m_clients))
        client->socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

void PusherTestServer::abortAll()
{
    // Aborting can run the disconnected handler at once, which removes the client from m_clients
    // and deletes it. The copy keeps the loop's iterators valid.
    const QList<Client *> clients = m_clients;
    for (Client *client : clients)
        client->socket->abort();
}

QList<PusherTestServer::Frame> PusherTestServer::framesFromClients(const QString &event) const
{
    QList<Frame> matching;
    // A plain text search that needs "event" and its value written without a space around the
    // colon. The closing quote makes the name exact: "client-a" does not match "client-ab".
    const QString marker = QStringLiteral("\"event\":\"%1\"").arg(event);
    for (const Frame &f : m_frames) {
        if (f.fromClient && f.text.contains(marker))
            matching.append(f);
    }
    return matching;
}

QStringList PusherTestServer::socketIds() const
{
    QStringList ids;
    for (const Client *client : m_clients)
        ids.append(client->socketId);
    return ids;
}

QSet<QString> PusherTestServer::subscriptions(const QString &socketId) const
{
    for (const Client *client : m_clients) {
        if (client->socketId == socketId)
            return client->channels;
    }
    // An unknown id gives the same empty set as a client without subscriptions.
    return {};
}

QStringList PusherTestServer::subscribers(const QString &channel) const
{
    QStringList ids;
    for (const Client *client : m_clients) {
        if (client->channels.contains(channel))
            ids.append(client->socketId);
    }
    return ids;
}

} // namespace olvex::testing
