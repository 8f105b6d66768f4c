#pragma once

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

namespace olvex::testing {

// While it lives, every connection this process opens through Qt's network classes goes to a proxy on
// loopback that only counts it and closes it: a test can show that nothing was sent towards a remote address,
// and nothing ever leaves the machine.
class CatchAllProxy {
public:
    CatchAllProxy()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->abort();
                socket->deleteLater();
            }
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
    }
    ~CatchAllProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
    CatchAllProxy(const CatchAllProxy &) = delete;
    CatchAllProxy &operator=(const CatchAllProxy &) = delete;

    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

} // namespace olvex::testing
