#include "usable_candidates.h"

#include <QTest>

using namespace olvex::webrtc;
using olvex::platform::IceServer;
using olvex::platform::IceTransportPolicy;

namespace {
const QString host4 = QStringLiteral("candidate:1 1 UDP 2015363327 192.0.2.2 40001 typ host");
const QString host6 = QStringLiteral("candidate:2 1 UDP 2015363583 fd00::2 40002 typ host");
const QString loopbackHost = QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40003 typ host");
const QString reflexive4
    = QStringLiteral("candidate:3 1 UDP 1679819007 198.51.100.7 50001 typ srflx raddr 192.0.2.2 rport 40001");
const QString reflexive6
    = QStringLiteral("candidate:4 1 UDP 1679819263 2001:db8::7 50002 typ srflx raddr fd00::2 rport 40002");
const QString relay
    = QStringLiteral("candidate:5 1 UDP 553648127 127.0.0.1 50003 typ relay raddr 127.0.0.1 rport 40004");

QList<IceServer> entries(const QStringList &servers)
{
    QList<IceServer> ice;
    for (const QString &entry : servers)
        ice.append({ entry.split(QLatin1Char(' ')), QStringLiteral("user"), QStringLiteral("secret") });
    return ice;
}
} // namespace

class TestUsableCandidates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void completeOnceWhatCanBeUsedIsIn_data()
    {
        QTest::addColumn<QStringList>("hosts"); // addresses the agent gathers on
        QTest::addColumn<QStringList>("servers"); // one ICE entry each, its URLs apart by blanks
        QTest::addColumn<bool>("relayOnly");
        QTest::addColumn<QStringList>("gathered");
        QTest::addColumn<bool>("complete");

        const QStringList bothFamilies { "192.0.2.2", "fd00::2" };
        const QStringList loopback { "127.0.0.1" };
        QTest::newRow("nothing yet") << loopback << QStringList { "stun:127.0.0.1:3478" } << false
                                     << QStringList {} << false;
        QTest::newRow("loopback STUN adds nothing to the host")
            << loopback << QStringList { "stun:127.0.0.1:3478" } << false << QStringList { loopbackHost }
            << true;
        QTest::newRow("one family of hosts in")
            << bothFamilies << QStringList {} << false << QStringList { host4 } << false;
        QTest::newRow("every host in")
            << bothFamilies << QStringList {} << false << QStringList { host6, host4 } << true;
        QTest::newRow("STUN on IPv4 awaits its reflexive one")
            << bothFamilies << QStringList { "stun:203.0.113.9:3478" } << false
            << QStringList { host4, host6 } << false;
        QTest::newRow("a reflexive one of the other family is not it")
            << bothFamilies << QStringList { "stun:203.0.113.9:3478" } << false
            << QStringList { host4, host6, reflexive6 } << false;
        QTest::newRow("IPv4 reflexive for an IPv4 server")
            << bothFamilies << QStringList { "stun:203.0.113.9:3478" } << false
            << QStringList { host4, host6, reflexive4 } << true;
        QTest::newRow("IPv6 server, IPv6 reflexive")
            << bothFamilies << QStringList { "stun:[2001:db8::9]:3478" } << false
            << QStringList { host4, host6, reflexive6 } << true;
        QTest::newRow("server by name: a reflexive one of either family")
            << bothFamilies << QStringList { "stun:stun.example.test:3478" } << false
            << QStringList { host4, host6, reflexive6 } << true;
        QTest::newRow("only the first STUN server counts")
            << loopback << QStringList { "stun:127.0.0.1:3478", "stun:203.0.113.9:3478" } << false
            << QStringList { loopbackHost } << true;
        QTest::newRow("TURN configured awaits its relay")
            << loopback << QStringList { "stun:127.0.0.1:3478", "turn:127.0.0.1:3478" } << false
            << QStringList { loopbackHost } << false;
        QTest::newRow("TURN after STUN in one entry awaits its relay")
            << loopback << QStringList { "stun:127.0.0.1:3478 turn:127.0.0.1:3478" } << false
            << QStringList { loopbackHost } << false;
        QTest::newRow("TURN relay in") << loopback << QStringList { "turn:127.0.0.1:3478" } << false
                                       << QStringList { loopbackHost, relay } << true;
        QTest::newRow("relay only needs no host")
            << loopback << QStringList { "stun:203.0.113.9:3478", "turn:127.0.0.1:3478" } << true
            << QStringList { relay } << true;
        QTest::newRow("relay only, no relay yet")
            << loopback << QStringList { "turn:127.0.0.1:3478" } << true << QStringList {} << false;
        QTest::newRow("no address list: any host")
            << QStringList {} << QStringList {} << false << QStringList { host6 } << true;
        QTest::newRow("malformed and foreign lines count for nothing")
            << loopback << QStringList {} << false
            << QStringList { "candidate:1 1 UDP 1 127.0.0.1", "", "candidate:1 1 UDP 1 127.0.0.1 9 host typ" }
            << false;
    }

    void completeOnceWhatCanBeUsedIsIn()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, servers);
        QFETCH(bool, relayOnly);
        QFETCH(QStringList, gathered);
        QFETCH(bool, complete);
        QList<QHostAddress> addresses;
        for (const QString &h : hosts)
            addresses.append(QHostAddress(h));
        UsableCandidates candidates(UsableCandidates::wantedFor(
            addresses, entries(servers), relayOnly ? IceTransportPolicy::Relay : IceTransportPolicy::All));
        for (const QString &line : gathered)
            candidates.add(line);
        QCOMPARE(candidates.complete(), complete);
    }

    // Past the gathering limit a description waits for nothing but a missing relay.
    void awaitsOnlyAMissingRelay_data()
    {
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<bool>("relayOnly");
        QTest::addColumn<QStringList>("gathered");
        QTest::addColumn<bool>("awaits");
        QTest::newRow("STUN only") << QStringList { "stun:203.0.113.9:3478" } << false
                                   << QStringList { loopbackHost } << false;
        QTest::newRow("TURN after STUN, hosts in")
            << QStringList { "stun:203.0.113.9:3478 turn:127.0.0.1:3478" } << false
            << QStringList { loopbackHost } << true;
        QTest::newRow("relay in, reflexive missing")
            << QStringList { "stun:203.0.113.9:3478 turn:127.0.0.1:3478" } << false
            << QStringList { loopbackHost, relay } << false;
        QTest::newRow("relay only, nothing yet")
            << QStringList { "turn:127.0.0.1:3478" } << true << QStringList {} << true;
        QTest::newRow("no TURN webrtcbin can use")
            << QStringList { "stuns:127.0.0.1:5349" } << true << QStringList {} << false;
    }

    void awaitsOnlyAMissingRelay()
    {
        QFETCH(QStringList, servers);
        QFETCH(bool, relayOnly);
        QFETCH(QStringList, gathered);
        UsableCandidates candidates(UsableCandidates::wantedFor({ QHostAddress(QHostAddress::LocalHost) },
            entries(servers), relayOnly ? IceTransportPolicy::Relay : IceTransportPolicy::All));
        for (const QString &line : gathered)
            candidates.add(line);
        QTEST(candidates.awaitsRelay(), "awaits");
    }
};

QTEST_GUILESS_MAIN(TestUsableCandidates)
#include "tst_usable_candidates.moc"
