// A path that dies without a word: the SIP server stops answering while the TCP connection stays
// open. The telephone notices within its keep-alive bound, shows it, and registers again once the
// server answers.
#include "controller_fixture.h"

#include <olvex/test/call_peers.h>
#include <olvex/test/scenario_report.h>
#include <olvex/test/settle.h>

#include <QElapsedTimer>

using namespace olvex;
using namespace olvex::testing;

class TestSilentPath : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;

private slots:
    void initTestCase() { OLVEX_START_CALL_PEERS(m_peers); }

    void noticedWithinTheKeepAliveBoundAndRegisteredAfter_data()
    {
        QTest::addColumn<int>("keepAliveMs"); // 0: what the application runs with
        QTest::addColumn<int>("pongWaitMs");
        QTest::addColumn<int>("boundMs");
        QTest::addColumn<int>("frozenAfterNoticeMs");
        QTest::newRow("short keep-alive") << 1000 << 1000 << 3000 << 3000;
        QTest::newRow("application keep-alive") << 0 << 0 << 40000 << 0;
    }
    void noticedWithinTheKeepAliveBoundAndRegisteredAfter()
    {
        QFETCH(int, keepAliveMs);
        QFETCH(int, pongWaitMs);
        QFETCH(int, boundMs);
        QFETCH(int, frozenAfterNoticeMs);
        ScenarioReport report(QStringLiteral("silent path, %1").arg(QTest::currentDataTag()));
        SipServiceOptions options = testEngineOptions();
        if (keepAliveMs > 0) {
            options.keepAliveInterval = std::chrono::milliseconds(keepAliveMs);
            options.keepAliveTimeout = std::chrono::milliseconds(pongWaitMs);
        }
        options.retrySchedule = { 200ms, 400ms, 800ms, 1600ms };
        options.registerExpires = 600s; // no registration refresh falls into the frozen time
        const QList<IceServerEntry> ice { IceServerEntry {
            { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
        ControllerFixture f(
            m_peers.kamailio, ice, SipControllerTimings(), QualityMonitorIntervals(), true, options);
        settle(f.controller->initialize());
        QTRY_VERIFY_WITH_TIMEOUT(f.registered(), 10000);

        m_peers.kamailio.freeze(true);
        QElapsedTimer frozen;
        frozen.start();
        const bool noticed = QTest::qWaitFor([&] { return !f.registered(); }, boundMs + 2000);
        const qint64 noticedAfter = frozen.elapsed();
        QTest::qWait(frozenAfterNoticeMs);
        // Checked with the server running again, so that a failure leaves no stopped Kamailio behind.
        m_peers.kamailio.freeze(false);
        report.faultEnded();
        QVERIFY2(noticed, "the dead path went unnoticed");
        QVERIFY2(noticedAfter <= boundMs, qPrintable(QString::number(noticedAfter)));
        qInfo("noticed %lld ms after the server stopped answering (bound %d ms)",
            static_cast<long long>(noticedAfter), boundMs);

        // A connection attempt into the stopped server waits out its opening time-out (10 s).
        QTRY_VERIFY_WITH_TIMEOUT(f.registered(), 15000);
        report.recovered();
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestSilentPath)
#include "tst_silent_path.moc"
