#pragma once

#include <olvex/test/server_place.h>

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QProcess;
class QTcpServer;
class QTemporaryDir;

namespace olvex::test {

// One test host: a network namespace whose one link (eth0) goes to the run's bridge.
class TestHost {
public:
    QString name() const { return m_name; } // "app"
    QString netns() const { return m_netns; } // the namespace, unique to the run
    QHostAddress address() const { return m_address; }
    // Starts a program on this host when put before its command line.
    QStringList launcher() const;
    // Runs `probe` on a thread of this process that has entered the host's namespace: sockets it
    // opens are the host's.
    void within(const std::function<void()> &probe) const;
    ServerPlace place() const;
    // A TCP listener on this host's address, served by the calling thread's event loop.
    std::unique_ptr<QTcpServer> listenTcp(quint16 port = 0) const;

    // Path control with nftables in the host's namespace, on its link only; each call replaces the
    // rules set before. UDP to and from `peer` dropped (the direct path between two phones):
    bool dropUdpWith(const TestHost &peer);
    bool dropAllUdp();
    // Each UDP datagram in either direction dropped with this chance.
    bool loseUdp(int percent);
    bool clearRules();
    QString errorString() const { return m_error; }

private:
    friend class TestNetwork;
    bool applyRules(const QString &inbound, const QString &outbound);

    QString m_name;
    QString m_netns;
    QHostAddress m_address;
    QString m_error;
};

// The run's own network: test hosts in network namespaces named for this process, one bridge in a
// namespace of its own (the machine's network is left as it is), addresses in 10.253.42.0/24 only.
// Made by the constructor, removed by the destructor; namespaces that dead runs left are removed
// first. A link may go through a hub and a wire filter that delays each frame (vde2's wirefilter:
// the kernel has no netem).
class TestNetwork {
public:
    struct Link {
        QString host;
        std::chrono::milliseconds delay { 0 }; // each way
        std::chrono::milliseconds jitter { 0 };
    };

    // Why namespaces cannot be made here (not root, no CAP_NET_ADMIN, a tool missing); empty when they can.
    static QString unavailableReason();

    explicit TestNetwork(const QList<Link> &links);
    ~TestNetwork();
    TestNetwork(const TestNetwork &) = delete;
    TestNetwork &operator=(const TestNetwork &) = delete;

    bool isUp() const { return m_up; }
    QString errorString() const { return m_error; }
    TestHost &host(const QString &name);

private:
    bool build(const QList<Link> &links);
    bool addLink(TestHost &host, const Link &link);
    bool startSwitchedLink(TestHost &host, const Link &link);
    QProcess *startProcess(const QStringList &command);
    void tearDown();

    QString m_prefix;
    QString m_bridgeNetns;
    QList<TestHost> m_hosts;
    QList<QProcess *> m_processes;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_error;
    bool m_up = false;
};

} // namespace olvex::test
