// The password and the session never cross in the clear to another host: a phone whose REST base
// URL is http:// or whose real-time channel is ws:// to a host off its loopback sends nothing there,
// not even a connection (the listener on that host sees none). The phone and the listener are on
// test hosts of this run's own network; without the right to make one the test is skipped.
#include <olvex/test/netns_phone.h>
#include <olvex/test/scenario_report.h>
#include <olvex/test/test_network.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace olvex;
using namespace olvex::test;
using olvex::testing::ScenarioReport;

class TestPlainTextRefused : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = TestNetwork::unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void plainTextToARemoteHostIsRefusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("REST over http") << QStringLiteral("http");
        QTest::newRow("real-time channel over ws") << QStringLiteral("ws");
    }
    void plainTextToARemoteHostIsRefusedBeforeAnythingIsSent()
    {
        QFETCH(QString, scheme);
        ScenarioReport report(QStringLiteral("plain text to a remote host, %1")
                                  .arg(QString::fromLatin1(QTest::currentDataTag())));
        TestNetwork network({ { QStringLiteral("app") }, { QStringLiteral("sip") } });
        QVERIFY2(network.isUp(), qPrintable(network.errorString()));
        const TestHost &remote = network.host(QStringLiteral("sip"));
        std::unique_ptr<QTcpServer> listener = remote.listenTcp();
        QVERIFY(listener);
        QStringList seen;
        connect(listener.get(), &QTcpServer::newConnection, listener.get(), [&] {
            while (QTcpSocket *socket = listener->nextPendingConnection()) {
                socket->waitForReadyRead(500);
                seen.append(QString::fromLatin1(socket->readAll().left(80)));
                socket->abort();
            }
        });
        const QString url = QStringLiteral("%1://%2:%3")
                                .arg(scheme, remote.address().toString())
                                .arg(listener->serverPort());
        // The SIP server's address leads nowhere: only the plain-text URL could be reached.
        NetnsPhone::Options options { .demoUser = 1,
            .sipUrl = QStringLiteral("wss://%1:9").arg(remote.address().toString()) };
        (scheme == u"http" ? options.apiUrl : options.realtimeUrl) = url;
        NetnsPhone phone(network.host(QStringLiteral("app")), options);
        QVERIFY(phone.start());
        // Long enough for the stored session's check, the telephony configuration and the
        // real-time channel's first attempt.
        const bool tried = QTest::qWaitFor([&] { return !seen.isEmpty(); }, 6000);
        report.lost = int(seen.size());
        QVERIFY2(!tried,
            qPrintable(QStringLiteral("%1 reached %2: %3\n").arg(scheme, url, seen.join(QLatin1String(" | ")))
                + phone.transcript()));
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestPlainTextRefused)
#include "tst_plain_text_refused.moc"
