// Which WebSocket URLs may carry SIP.
#include "ws_transport.h"

#include <QtTest>

using olvex::sipua::WsTransport;

class TestSipuaTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainWebSocketsOnlyToThisMachine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("wss") << "wss://sip.olvex.com:443/ws" << true;
        QTest::newRow("wss in capitals") << "WSS://sip.olvex.com" << true;
        QTest::newRow("wss to an address") << "wss://203.0.113.7:8443" << true;
        QTest::newRow("ws to 127.0.0.1") << "ws://127.0.0.1:5066" << true;
        QTest::newRow("ws to elsewhere in 127/8") << "ws://127.45.6.7:5066" << true;
        QTest::newRow("ws to localhost") << "ws://localhost:5066" << true;
        QTest::newRow("ws to LocalHost") << "ws://LocalHost:5066" << true;
        QTest::newRow("ws to ::1") << "ws://[::1]:5066" << true;
        QTest::newRow("ws to a host") << "ws://sip.olvex.com:5066" << false;
        QTest::newRow("ws to a LAN address") << "ws://192.168.1.10:5066" << false;
        QTest::newRow("ws to a host named like loopback") << "ws://127.0.0.1.olvex.com" << false;
        QTest::newRow("ws to a subdomain of localhost") << "ws://localhost.olvex.com" << false;
        QTest::newRow("ws to any address") << "ws://0.0.0.0:5066" << false;
        QTest::newRow("ws to an IPv6 host") << "ws://[2001:db8::1]:5066" << false;
        QTest::newRow("http") << "http://127.0.0.1:5066" << false;
        QTest::newRow("https") << "https://sip.olvex.com" << false;
        QTest::newRow("none") << "" << false;
    }

    void plainWebSocketsOnlyToThisMachine()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        const auto refusal = WsTransport::refusal(QUrl(url));
        QCOMPARE(!refusal.has_value(), allowed);
        if (refusal)
            QVERIFY(refusal->contains(QLatin1String("wss://")));
    }
};

QTEST_GUILESS_MAIN(TestSipuaTransport)
#include "test_sipua_transport.moc"
