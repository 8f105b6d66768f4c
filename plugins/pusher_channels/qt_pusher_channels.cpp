/*
 * Keeps one WebSocket to a server that speaks the Pusher protocol and shares it among named
 * channels. connect() leads to open(); once onEstablished() has a socket id, every known channel
 * is subscribed and onText() hands later frames to their channels. A closed or aborted socket ends
 * in onClosed(), which gives up or schedules open() again after a growing delay. m_wanted says
 * whether a link is desired at all, a non-empty m_socketId that the server has confirmed it, and
 * dropSocket() clears what belongs to a single connection.
 */
#include "qt_pusher_channels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPusher, "olvex.pusher")

namespace olvex::plugins {

using platform::PusherConnectionState;
using namespace std::chrono;

namespace {

// A broken or hostile server must not make us buffer without end.
constexpr quint64 maxIncomingBytes = 1024 * 1024;

// The server's "activity_timeout" (seconds) may shorten ours, to no less than a second, or we
// would ping in a loop. Checked as a double: a huge number does not survive the conversion.
milliseconds effectiveActivityTimeout(const QJsonValue &serverSeconds, milliseconds own)
{
    // A missing, non-numeric, zero or negative value leaves our own time-out in force.
    if (!serverSeconds.isDouble() || !(serverSeconds.toDouble() > 0))
        return own;
    const double ownSeconds = double(own.count()) / 1000;
    // With 120 s of our own, a server's 30 gives 30 s, 0.2 gives 1 s and 1e300 gives 120 s. The
    // inner min keeps the lower bound from passing the upper one when our own time-out is under a
    // second, which std::clamp does not allow.
    const double seconds = std::clamp(serverSeconds.toDouble(), std::min(1.0, ownSeconds), ownSeconds);
    return milliseconds(qint64(seconds * 1000));
}

// Event data travels as JSON text; hand on the decoded value when it is JSON. Inside an array,
// because a document on its own cannot hold a bare number, text or boolean.
QJsonValue decodeData(const QJsonValue &data)
{
    if (!data.isString())
        return data;
    QJsonParseError error {};
    // The text 5 is parsed as [5] and yields the number 5. Plain text such as hello does not
    // parse, and 1,2 yields two elements, so both are handed on as the original text.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + data.toString().toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return data;
    return doc.array().first();
}

} // namespace

QtPusherConnection::QtPusherConnection(platform::PusherOptions options)
    : m_options(std::move(options))
    , m_activityTimeout(m_options.activityTimeout)
{
    m_heartbeat.setSingleShot(true);
    m_reconnect.setSingleShot(true);
    m_handshake.setSingleShot(true);
    QObject::connect(&m_heartbeat, &QTimer::timeout, this, &QtPusherConnection::onHeartbeat);
    // To open() and not connect(), which would reset m_attempts and with it the growing delay.
    QObject::connect(&m_reconnect, &QTimer::timeout, this, &QtPusherConnection::open);
    QObject::connect(&m_handshake, &QTimer::timeout, this, [this] {
        qCWarning(lcPusher) << "no connection confirmed within" << m_options.handshakeTimeout.count() << "ms";
        abortAndRecover(Retry::backoff);
    });
}

QtPusherConnection::~QtPusherConnection()
{
    m_wanted = false;
    dropSocket(Drop::close);
}

QUrl QtPusherConnection::url() const
{
    QUrl url;
    url.setScheme(m_options.useTLS ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(m_options.host);
    url.setPort(m_options.port);
    url.setPath(QStringLiteral("/app/") + m_options.key);
    // Encoded so that & or = in a name cannot split the query. Both values go into one arg() call:
    // a name "a/b" becomes "a%2Fb", and a second, chained arg() would take its %2 for the
    // version's place.
    url.setQuery(QStringLiteral("protocol=7&client=%1&version=%2&flash=false")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_options.clientName)),
                         QString::fromLatin1(QUrl::toPercentEncoding(m_options.version))));
    return url;
}

void QtPusherConnection::connect()
{
    // The reconnecting state passes: a call then cuts the wait short and tries at once, with the
    // delay back at its start.
    if (m_state == PusherConnectionState::connecting || m_state == PusherConnectionState::connected)
        return;
    m_wanted = true;
    m_attempts = 0;
    m_reconnect.stop();
    open();
}

void QtPusherConnection::disconnect()
{
    m_wanted = false;
    m_reconnect.stop();
    dropSocket(Drop::close);
    // Set here because dropSocket() has detached the socket, so onClosed() will not run for it.
    setState(PusherConnectionState::disconnected);
}

void QtPusherConnection::dropSocket(Drop how)
{
    m_heartbeat.stop();
    m_handshake.stop();
    m_awaitingPong = false;
    // An authorisation still under way compares its socket id with this one and drops its answer
    // when they differ.
    m_socketId.clear();
    for (QtPusherChannel *channel : std::as_const(m_channels))
        channel->m_subscribed = false;
    if (!m_socket)
        return;
    // Detached first, so that closing it does not count as a drop to recover from.
    std::unique_ptr<QWebSocket> socket = std::move(m_socket);
    // It also lets the destructor close the socket without a signal coming back into this object.
    socket->disconnect(this);
    // Leaving on purpose says so, or the server logs every sign-out as a dropped connection.
    if (how == Drop::close && socket->state() == QAbstractSocket::ConnectedState) {
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        socket->flush();
    } else {
        socket->abort();
    }
    // Deleted later, because this may run inside one of the socket's own signals, as when
    // onClosed() calls it.
    socket.release()->deleteLater();
}

void QtPusherConnection::open()
{
    dropSocket(Drop::abort);
    if (!m_wanted)
        return;
    // Zero attempts means the first try after connect(). After a lost link scheduleReconnect() has
    // already counted one, so listeners see reconnecting.
    setState(m_attempts == 0 ? PusherConnectionState::connecting : PusherConnectionState::reconnecting);
    // The default for a close we did not start; abortAndRecover() overrides it, and so may the
    // close code.
    m_retryAfterClose = Retry::backoff;
    m_socket = std::make_unique<QWebSocket>();
    QWebSocket *socket = m_socket.get();
    // Past the limit the socket closes with 1009, which reconnects like any drop.
    socket->setMaxAllowedIncomingFrameSize(maxIncomingBytes);
    socket->setMaxAllowedIncomingMessageSize(maxIncomingBytes);
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, &QtPusherConnection::onText);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this] {
        qCWarning(lcPusher) << "ignored a binary frame";
        emit errorOccurred(QStringLiteral("The server sent a binary frame"));
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, &QtPusherConnection::onClosed);
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket](QAbstractSocket::SocketError) {
            qCWarning(lcPusher) << "socket error:" << socket->errorString();
            emit errorOccurred(socket->errorString());
        });
    // Runs until onEstablished() stops it, so it covers the network connection as well as the wait
    // for the server's confirmation. A socket that fails without reporting a close is recovered by
    // it too.
    m_handshake.start(m_options.handshakeTimeout);
    socket->open(url());
}

void QtPusherConnection::setState(PusherConnectionState state)
{
    // Listeners hear only changes, so a row of failed retries reports reconnecting once.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void QtPusherConnection::onText(const QString &text)
{
    // Any frame shows the link alive: the next ping is due one activity timeout from now.
    if (!m_socketId.isEmpty())
        armHeartbeat();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not valid JSON ends here too, since it parses to a null document.
    if (!doc.isObject()) {
        qCWarning(lcPusher) << "ignored a frame that is not a JSON object";
        qCDebug(lcPusher) << "frame:" << text;
        emit errorOccurred(QStringLiteral("The server sent a frame that is not a JSON object"));
        return;
    }
    const QJsonObject frame = doc.object();
    const QString event = frame.value(QLatin1String("event")).toString();
    const QString channelName = frame.value(QLatin1String("channel")).toString();
    const QJsonValue data = frame.value(QLatin1String("data"));

    if (event == QLatin1String("pusher:connection_established")) {
        onEstablished(decodeData(data));
    } else if (event == QLatin1String("pusher:ping")) {
        send(QStringLiteral("pusher:pong"), {});
    } else if (event == QLatin1String("pusher:pong")) {
        // the heartbeat was re-armed above
    } else if (event == QLatin1String("pusher:error")) {
        // Only the close code that may follow decides about reconnecting.
        const QJsonObject details = decodeData(data).toObject();
        const int code = details.value(QLatin1String("code")).toInt();
        const QString message = details.value(QLatin1String("message")).toString();
        qCWarning(lcPusher) << "server error" << code << message;
        emit errorOccurred(message.isEmpty() ? QStringLiteral("Server error %1").arg(code) : message);
    } else if (QtPusherChannel *channel = m_channels.value(channelName)) {
        // A late frame for a channel already unsubscribed finds no entry in m_channels and is
        // ignored.
        if (event == QLatin1String("pusher_internal:subscription_succeeded")) {
            channel->m_subscribed = true;
            emit channel->subscriptionSucceeded();
        } else if (event == QLatin1String("pusher:subscription_error")) {
            const QJsonValue details = decodeData(data);
            QString reason = details.toObject().value(QLatin1String("error")).toString();
            if (reason.isEmpty())
                reason = QStringLiteral("Subscription refused (status %1)")
                             .arg(details.toObject().value(QLatin1String("status")).toInt());
            channel->m_subscribed = false;
            emit channel->subscriptionFailed(reason);
        } else if (!event.startsWith(QLatin1String("pusher_internal:"))) {
            emit channel->eventReceived(event, decodeData(data));
        }
    }
}

void QtPusherConnection::onEstablished(const QJsonValue &data)
{
    const QJsonObject details = data.toObject();
    const QString socketId = details.value(QLatin1String("socket_id")).toString();
    // The handshake timer is left running, so without a proper confirmation in time the socket is
    // aborted and retried.
    if (socketId.isEmpty()) {
        qCWarning(lcPusher) << "connection confirmed without a socket id";
        return;
    }
    m_handshake.stop();
    // Set before the subscriptions below, which are authorised for this very id.
    m_socketId = socketId;
    // Reset only on a confirmed link: a server that accepts sockets but never confirms them still
    // meets growing delays.
    m_attempts = 0;
    m_activityTimeout = effectiveActivityTimeout(
        details.value(QLatin1String("activity_timeout")), m_options.activityTimeout);
    armHeartbeat();
    setState(PusherConnectionState::connected);
    emit connected(socketId);
    for (QtPusherChannel *channel : std::as_const(m_channels))
        sendSubscribe(channel);
}

void QtPusherConnection::armHeartbeat()
{
    m_awaitingPong = false;
    m_heartbeat.start(m_activityTimeout);
}

// One timer serves both waits: the silence before a ping, then the wait for its pong.
void QtPusherConnection::onHeartbeat()
{
    if (!m_socket || m_socketId.isEmpty())
        return;
    if (m_awaitingPong) {
        qCWarning(lcPusher) << "no pong within" << m_options.pongTimeout.count() << "ms; reconnecting";
        abortAndRecover(Retry::soon);
        return;
    }
    send(QStringLiteral("pusher:ping"), {});
    m_awaitingPong = true;
    // Any frame, not just the pong, clears the flag and restarts the longer wait through onText().
    // With a 120 s activity time-out and 30 s for the pong, a dead link is dropped 150 s after its
    // last frame.
    m_heartbeat.start(m_options.pongTimeout);
}

void QtPusherConnection::onClosed()
{
    // Reached from the socket's signal and from abortAndRecover(); no socket means the close has
    // been dealt with.
    if (!m_socket)
        return;
    const int code = int(m_socket->closeCode());
    qCInfo(lcPusher) << "connection closed" << code << m_socket->closeReason();
    Retry retry = m_retryAfterClose;
    if (code == QWebSocketProtocol::CloseCodeTooMuchData)
        emit errorOccurred(QStringLiteral("The server sent a message over %1 bytes").arg(maxIncomingBytes));
    // The code decides what follows: 4001 stops until connect() is called again, 4201 retries from
    // the short pause, 4100 and 1002 from the back-off. Others, such as 1006, keep the choice made
    // before the close.
    if (code >= 4000 && code < 4100) {
        m_wanted = false;
        emit errorOccurred(QStringLiteral("Connection refused by the server (%1)").arg(code));
    } else if (code >= 4200 && code < 4300) {
        retry = Retry::soon;
    } else if ((code >= 4100 && code < 4200) || (code >= 1002 && code <= 1004)) {
        retry = Retry::backoff;
    }
    dropSocket(Drop::abort);
    if (!m_wanted) {
        setState(PusherConnectionState::disconnected);
        return;
    }
    scheduleReconnect(retry);
}

// An abort may or may not report the close by itself; recover exactly once either way.
void QtPusherConnection::abortAndRecover(Retry retry)
{
    if (!m_socket)
        return;
    // Stored before the abort, which may run onClosed() at once, and that reads it.
    m_retryAfterClose = retry;
    m_socket->abort();
    if (m_socket)
        onClosed();
}

void QtPusherConnection::scheduleReconnect(Retry retry)
{
    setState(PusherConnectionState::reconnecting);
    // Never at once: a server shutting down closes every new connection too.
    const milliseconds first = retry == Retry::soon ? m_options.reconnectPause : m_options.backoffInitial;
    // Doubles with each failed try: from 1 s with a limit of 30 s the waits are 1, 2, 4, 8, 16 and
    // then 30 s. The exponent stops at 16 so that the shift stays within an int however long the
    // server is away.
    const milliseconds delay = std::min(m_options.backoffMax, first * (1 << std::min(m_attempts, 16)));
    ++m_attempts;
    qCInfo(lcPusher) << "reconnecting in" << delay.count() << "ms";
    m_reconnect.start(delay);
}

void QtPusherConnection::send(const QString &event, const QJsonObject &data)
{
    // Without a socket the event is dropped, not queued; subscriptions are sent again once a link
    // is confirmed.
    if (!m_socket)
        return;
    const QJsonObject frame { { QStringLiteral("event"), event }, { QStringLiteral("data"), data } };
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

platform::PusherChannel *QtPusherConnection::subscribe(const QString &channelName)
{
    // While a connection is on its way the channel waits for it: every channel is
    // subscribed once the server confirms.
    if (!m_wanted)
        throw platform::PluginError("Cannot subscribe to channel: not connected to server");
    // A name already in use returns the same channel, so its callers share one object and a single
    // unsubscribe() ends it for all of them.
    QtPusherChannel *&channel = m_channels[channelName];
    if (!channel)
        channel = new QtPusherChannel(channelName, this);
    // Later, so that the caller can connect to the channel's signals first.
    QMetaObject::invokeMethod(
        this,
        [this, target = QPointer<QtPusherChannel>(channel)] {
            // The channel may have been unsubscribed and deleted before this runs. Without a
            // socket id there is nothing to do yet, as onEstablished() will subscribe it.
            if (target && !m_socketId.isEmpty())
                sendSubscribe(target);
        },
        Qt::QueuedConnection);
    return channel;
}

void QtPusherConnection::sendSubscribe(QtPusherChannel *channel)
{
    // "private-chat" goes through the authoriser first, while "news" is subscribed directly.
    const bool authorised = channel->m_name.startsWith(QLatin1String("private-"))
        || channel->m_name.startsWith(QLatin1String("presence-"));
    if (!authorised) {
        send(QStringLiteral("pusher:subscribe"), { { QStringLiteral("channel"), channel->m_name } });
        return;
    }
    // Nobody awaits the returned task, so the coroutine catches its errors itself and reports them
    // through the channel's signal.
    authorizeAndSubscribe(channel, m_socketId);
}

QCoro::Task<void> QtPusherConnection::authorizeAndSubscribe(
    QPointer<QtPusherChannel> channel, QString socketId)
{
    // The connection and the channel may both be deleted during the await, so both are watched and
    // the name is copied beforehand.
    const QPointer<QtPusherConnection> alive(this);
    const QString name = channel->m_name;
    QString auth;
    QString failure;
    try {
        if (!m_options.authorize)
            throw platform::PluginError("No authoriser for private channels");
        auth = co_await m_options.authorize(name, socketId);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Channel authorisation failed");
    }
    // A reconnect meanwhile subscribes again with its own socket id.
    if (!alive || !channel || m_socketId != socketId)
        co_return;
    // Looked at only after the check above, so a failure that belongs to an earlier connection is
    // not reported.
    if (!failure.isEmpty()) {
        emit channel->subscriptionFailed(failure);
        co_return;
    }
    send(QStringLiteral("pusher:subscribe"),
        { { QStringLiteral("channel"), name }, { QStringLiteral("auth"), auth } });
}

void QtPusherConnection::unsubscribe(const QString &channelName)
{
    // Taken out first, so that no later frame or reconnect finds the channel.
    QtPusherChannel *channel = m_channels.take(channelName);
    if (!channel)
        return;
    if (!m_socketId.isEmpty())
        send(QStringLiteral("pusher:unsubscribe"), { { QStringLiteral("channel"), channelName } });
    // Deleted later, because the caller may be inside a slot of this channel's own signal.
    channel->deleteLater();
}

} // namespace olvex::plugins
