/*
 * Drives one QWebSocket from opening to its end, with single-shot timers that bound each wait.
 * open() leads to onConnected(), which checks the subprotocol and starts the keep-alive, a loop of
 * ping, pong and pause. Each loss, whether it comes from the socket, a timer or a refused
 * subprotocol, runs drop() and then setState(Disconnected), so it is reported once. abort() takes
 * the same path without the report.
 */
#include "ws_connection.h"

#include "sip_log.h"

#include <QNetworkRequest>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

namespace olvex::sipua {

using namespace std::chrono_literals;

WsConnection::WsConnection()
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { lose("WebSocket did not open or close in time"); });
    m_keepAlive.setSingleShot(true);
    connect(&m_keepAlive, &QTimer::timeout, this, &WsConnection::ping);
    m_pongDeadline.setSingleShot(true);
    connect(&m_pongDeadline, &QTimer::timeout, this, [this] { lose("No answer to the WebSocket ping"); });
}

void WsConnection::lose(const char *why)
{
    qCDebug(lcSip) << why;
    drop();
    setState(TransportState::Disconnected);
}

void WsConnection::ping()
{
    if (!m_socket || m_state != TransportState::Connected)
        return;
    // The pong handler acts only while this wait runs, so it is started before the ping goes out.
    m_pongDeadline.start(m_keepAliveSettings.timeout);
    m_socket->ping();
}

WsConnection::~WsConnection()
{
    abort();
}

void WsConnection::open(quint64 generation, const QUrl &url, const QString &origin,
    std::chrono::milliseconds timeout, KeepAlive keepAlive)
{
    // This leaves the state at None or Disconnected, so Connecting below is a change and gets
    // reported. It also comes before the new generation is stored, as the old socket must be gone
    // by then.
    abort();
    m_generation = generation;
    m_keepAliveSettings = keepAlive;
    m_socket = new QWebSocket(origin, QWebSocketProtocol::VersionLatest, this);
    m_socket->setMaxAllowedIncomingMessageSize(maxMessageSize);
    m_socket->setMaxAllowedIncomingFrameSize(maxMessageSize);
    connect(m_socket, &QWebSocket::connected, this, &WsConnection::onConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &WsConnection::onDisconnected);
    // Both this and disconnected lead to onDisconnected(). The first to arrive cuts the socket's
    // signals in drop(), so the other finds nothing to report.
    connect(m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this,
        [this](const QString &text) { Q_EMIT messageReceived(m_generation, text.toUtf8()); });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this,
        [this](const QByteArray &data) { Q_EMIT messageReceived(m_generation, data); });
    connect(m_socket, &QWebSocket::pong, this, [this] {
        // A pong that comes after close() has stopped the timers must not restart the keep-alive.
        // Otherwise the next ping is timed from the pong: with an interval of 30 s and a pong
        // after 1 s, pings are 31 s apart.
        if (!m_pongDeadline.isActive())
            return;
        m_pongDeadline.stop();
        m_keepAlive.start(m_keepAliveSettings.interval);
    });
    // Certificate errors are reported and never ignored: the handshake fails.
    connect(m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            qCWarning(lcSip) << "TLS error on the SIP WebSocket:" << error.errorString();
        Q_EMIT certificateRefused(m_generation, errors);
    });
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError error) {
            if (!m_socket)
                return;
            qCDebug(lcSip) << "WebSocket error:" << m_socket->errorString();
            // A TLS close_notify is reported only as this error, while TCP may stay open until the next
            // keep-alive: the server is gone either way.
            if (error == QAbstractSocket::RemoteHostClosedError)
                onDisconnected();
        });
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({ QStringLiteral("sip") });
    // State and deadline are set before the socket opens, so that whatever the socket reports
    // comes after Connecting and finds a deadline to stop.
    setState(TransportState::Connecting);
    m_deadline.start(timeout);
    m_socket->open(QNetworkRequest(url), options);
}

void WsConnection::drop()
{
    m_deadline.stop();
    m_keepAlive.stop();
    m_pongDeadline.stop();
    if (!m_socket)
        return;
    // The member is cleared and the signals are cut before the abort, so that ending the socket
    // cannot lead back into this object. Deletion is deferred because drop() can run inside one of
    // the socket's own signals.
    QWebSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void WsConnection::abort()
{
    drop();
    // Written directly, as setState() would emit. A connection that was never opened stays at
    // None.
    if (m_state != TransportState::None)
        m_state = TransportState::Disconnected;
}

void WsConnection::close()
{
    if (!m_socket || m_state != TransportState::Connected) {
        drop();
        setState(TransportState::Disconnected);
        return;
    }
    // The state stays Connected until the socket is gone. A ping wait left running could end the
    // closing handshake early, so the 2 s deadline alone bounds it; when it expires, lose() drops
    // the socket and reports.
    m_keepAlive.stop();
    m_pongDeadline.stop();
    m_deadline.start(2s);
    m_socket->close();
}

void WsConnection::send(const QByteArray &message)
{
    // In any other state the message is dropped without notice. It goes out as a text frame, so
    // the bytes have to be UTF-8.
    if (m_state == TransportState::Connected && m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(message));
}

void WsConnection::setState(TransportState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(m_generation, state);
}

void WsConnection::onConnected()
{
    m_deadline.stop();
    if (m_socket->subprotocol() != QLatin1String("sip")) {
        qCWarning(lcSip) << "SIP server did not accept the \"sip\" WebSocket subprotocol";
        drop();
        setState(TransportState::Disconnected);
        return;
    }
    // An interval of zero or less turns the keep-alive off: without this first start no ping is
    // sent and no pong is awaited.
    if (m_keepAliveSettings.interval > 0ms)
        m_keepAlive.start(m_keepAliveSettings.interval);
    setState(TransportState::Connected);
}

void WsConnection::onDisconnected()
{
    // The close code has to be read before drop() clears the socket.
    if (m_socket && m_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        qCWarning(lcSip) << "The SIP server sent a message over" << maxMessageSize << "bytes";
    drop();
    setState(TransportState::Disconnected);
}

} // namespace olvex::sipua
