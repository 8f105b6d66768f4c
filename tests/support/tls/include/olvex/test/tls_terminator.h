#pragma once

#include "olvex/test/throw_away_ca.h"

#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace olvex::test {

class TlsLeg;

// A TLS terminator on 127.0.0.1, as a load balancer stands in front of a server: it takes TLS with the given
// certificate and forwards the plain bytes of each connection to a TCP port of this machine (a Kamailio's
// WebSocket port, the stand-in's HTTP port). Runs on the event loop of the thread that made it.
class TlsTerminator : public QObject {
    Q_OBJECT
public:
    TlsTerminator(ServerCertificate certificate, quint16 backendPort, QObject *parent = nullptr);
    ~TlsTerminator() override;

    // Listens on a free port; false with errorString() otherwise.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_error; }

    int connectionsAccepted() const { return m_accepted; }
    int handshakesCompleted() const { return m_handshakes; }
    // Connections whose TLS is up and forwarding.
    int openConnections() const;

    // Ends TLS on every open connection with a close_notify alert and stops forwarding, but leaves TCP open
    // (the client side and the backend side both): the far end of the client is gone while its socket is not.
    void closeTlsKeepTcp();

private:
    void accept();

    ServerCertificate m_certificate;
    quint16 m_backendPort;
    QTcpServer m_server;
    std::vector<std::unique_ptr<TlsLeg>> m_legs;
    QString m_error;
    int m_accepted = 0;
    int m_handshakes = 0;
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace olvex::test
