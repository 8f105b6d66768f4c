#pragma once

#include "olvex/sipua/ua_listener.h"

#include <QObject>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <optional>

class QWebSocket;

namespace olvex::sipua {

// One SIP-over-WebSocket connection (RFC 7118): subprotocol "sip", one SIP message per WebSocket message.
// TLS errors are never ignored; a server that does not agree to "sip" is closed.
class WsTransport : public QObject {
    Q_OBJECT
public:
    explicit WsTransport(QObject *parent = nullptr);
    ~WsTransport() override;

    // The largest SIP message taken from the server; a larger one loses the connection.
    static constexpr qint64 maxMessageSize = 1024 * 1024;
    // Why the URL may not be opened: SIP carries credentials and SDP, so plain ws:// only to this machine.
    static std::optional<QString> refusal(const QUrl &url);

    struct KeepAlive {
        std::chrono::milliseconds interval;
        std::chrono::milliseconds timeout;
    };
    void open(const QUrl &url, const QString &origin, std::chrono::milliseconds timeout, KeepAlive keepAlive);
    // Closes without a state report.
    void abort();
    // Closes and reports Disconnected once the socket is gone (at once when it is not open).
    void close();
    bool send(const QByteArray &message);

    TransportState state() const { return m_state; }
    bool isSecure() const { return m_secure; }
    // The certificate checks that refused the server of the last open(); empty when none did.
    QList<QSslError> certificateErrors() const { return m_certificateErrors; }

Q_SIGNALS:
    void stateChanged(olvex::sipua::TransportState state);
    void messageReceived(const QByteArray &message);

private:
    void setState(TransportState state);
    void drop();
    void onConnected();
    void onDisconnected();
    void ping();
    void lose(const char *why);

    QWebSocket *m_socket = nullptr;
    QTimer m_deadline; // opening, then closing
    // While connected: the next ping, then the wait for its pong. A silently dead path (sleep, network
    // change, NAT) would otherwise look connected until the next registration refresh.
    QTimer m_keepAlive;
    QTimer m_pongDeadline;
    KeepAlive m_keepAliveSettings {};
    QList<QSslError> m_certificateErrors;

    TransportState m_state = TransportState::None;
    bool m_secure = false;
};

} // namespace olvex::sipua
