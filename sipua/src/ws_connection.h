#pragma once

#include "olvex/sipua/ua_listener.h"

#include <QObject>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QWebSocket;

namespace olvex::sipua {

struct KeepAlive {
    std::chrono::milliseconds interval;
    std::chrono::milliseconds timeout;
};

// One SIP-over-WebSocket connection (RFC 7118) at a time, on the thread the object lives on: subprotocol
// "sip", one SIP message per WebSocket message. TLS errors are never ignored; a server that does not agree
// to "sip" is closed. Every report carries the number open() was given, so that reports of an earlier
// connection still queued for another thread can be told apart.
class WsConnection : public QObject {
    Q_OBJECT
public:
    // The largest SIP message taken from the server; a larger one loses the connection.
    static constexpr qint64 maxMessageSize = 1024 * 1024;

    WsConnection();
    ~WsConnection() override;

    void open(quint64 generation, const QUrl &url, const QString &origin, std::chrono::milliseconds timeout,
        KeepAlive keepAlive);
    // Closes without a state report.
    void abort();
    // Closes and reports Disconnected once the socket is gone (at once when it is not open).
    void close();
    void send(const QByteArray &message);

Q_SIGNALS:
    void stateChanged(quint64 generation, olvex::sipua::TransportState state);
    void messageReceived(quint64 generation, const QByteArray &message);
    void certificateRefused(quint64 generation, const QList<QSslError> &errors);

private:
    void setState(TransportState state);
    void drop();
    void onConnected();
    void onDisconnected();
    void ping();
    void lose(const char *why);

    QWebSocket *m_socket = nullptr;
    QTimer m_deadline { this }; // opening, then closing
    // While connected: the next ping, then the wait for its pong. A silently dead path (sleep, network
    // change, NAT) would otherwise look connected until the next registration refresh.
    QTimer m_keepAlive { this };
    QTimer m_pongDeadline { this };
    KeepAlive m_keepAliveSettings {};

    quint64 m_generation = 0;
    TransportState m_state = TransportState::None;
};

} // namespace olvex::sipua
