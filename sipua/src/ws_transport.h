#pragma once

#include "ws_connection.h"

#include <QThread>

#include <optional>

namespace olvex::sipua {

// The SIP connection as this thread sees it. The socket itself runs on a thread of its own, so that
// opening it (TCP, TLS, the WebSocket upgrade) and its keep-alive never wait for a busy event loop here:
// only each SIP message and state change does.
class WsTransport : public QObject {
    Q_OBJECT
public:
    explicit WsTransport(QObject *parent = nullptr);
    ~WsTransport() override;

    // Why the URL may not be opened: SIP carries credentials and SDP, so plain ws:// only to this machine.
    static std::optional<QString> refusal(const QUrl &url);

    void open(const QUrl &url, const QString &origin, std::chrono::milliseconds timeout, KeepAlive keepAlive);
    // Closes without a state report.
    void abort();
    // Closes and reports Disconnected once the socket is gone (at once when it is not open).
    void close();
    // False when not connected. A message sent just as the connection is lost is lost with it, as on
    // the wire; the Disconnected report follows.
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
    // Aborts the socket; reports of it still on their way are dropped from now on.
    void dropConnection();
    template <class F> void onSocketThread(F &&work);

    QThread m_thread;
    WsConnection *m_connection = nullptr; // lives on m_thread
    quint64 m_generation = 0;
    TransportState m_state = TransportState::None;
    bool m_secure = false;
    QList<QSslError> m_certificateErrors;
};

} // namespace olvex::sipua
