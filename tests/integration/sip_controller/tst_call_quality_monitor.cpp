// Quality monitoring's timers and reports, against the stand-in. The statistics come from a
// scripted peer connection so that each sample's numbers and timing are known.
#include "data_fixture.h"

#include "features/calls/data/call_control_api.h"
#include "features/sip/data/call_quality_monitor.h"

#include "core/network/api_endpoints.h"

#include <olvex/platform/webrtc_media.h>

#include <QCoroTimer>
#include <QRegularExpression>
#include <QTimer>

using namespace olvex;
using namespace olvex::testing;
using namespace std::chrono_literals;

namespace {

// Hands out the statistics it is given, after `delay`.
class ScriptedStats : public platform::PeerConnection {
public:
    QList<QVariantMap> reports;
    std::chrono::milliseconds delay { 0 };
    int asked = 0;
    bool fail = false;
    double flowing = 0; // packets received between two reads, as a live stream has
    double losing = 0; // and lost

    void setEvents(platform::PeerConnectionEvents) override { }
    QCoro::Task<QString> createOffer(std::optional<platform::MediaDirection>) override
    {
        co_return QString();
    }
    QCoro::Task<QString> createAnswer(QString, std::optional<platform::MediaDirection>) override
    {
        co_return QString();
    }
    QCoro::Task<void> setRemoteDescription(QString) override { co_return; }
    platform::MediaDirection direction() const override { return platform::MediaDirection::SendRecv; }
    platform::PeerConnectionState connectionState() const override
    {
        return platform::PeerConnectionState::Connected;
    }
    void setMicrophoneMuted(bool) override { }
    bool isMicrophoneMuted() const override { return false; }
    void insertDtmf(const QString &, int, int) override { }
    QCoro::Task<QList<QVariantMap>> getStats() override
    {
        ++asked;
        if (delay.count() > 0) {
            QTimer timer;
            timer.start(delay);
            co_await timer;
        }
        if (fail)
            throw platform::MediaError::invalidState(QStringLiteral("the connection is closed"));
        if (!reports.isEmpty()) {
            const auto grow = [this](const QString &key, double by) {
                reports[0].insert(key, reports[0].value(key).toDouble() + by);
            };
            grow(QStringLiteral("packetsReceived"), flowing);
            grow(QStringLiteral("packetsLost"), losing);
        }
        co_return QList<QVariantMap>(reports); // QCoro 0.8 moves from a co_returned lvalue
    }
    void close() override { }

    void receive(double received, double lost, const QString &mime = QStringLiteral("audio/opus"))
    {
        QVariantMap inbound;
        inbound.insert(QStringLiteral("type"), QStringLiteral("inbound-rtp"));
        inbound.insert(QStringLiteral("kind"), QStringLiteral("audio"));
        inbound.insert(QStringLiteral("packetsReceived"), received);
        inbound.insert(QStringLiteral("packetsLost"), lost);
        inbound.insert(QStringLiteral("jitter"), 0.004);
        QVariantMap codec;
        codec.insert(QStringLiteral("type"), QStringLiteral("codec"));
        codec.insert(QStringLiteral("mimeType"), mime);
        reports = { inbound, codec };
    }
};

struct MonitorFixture : DataFixture {
    ScriptedStats stats;
    CallQualityMonitor monitor { container.readShared(callControlApiProvider),
        { .stats = 100ms, .report = 200ms } };
    QList<QualityMetrics> samples;
    const QString path = ApiEndpoints::callQuality(QStringLiteral("sip-call-1"));

    MonitorFixture()
    {
        signIn();
        monitor.onMetricsUpdated = [this](const QualityMetrics &m) { samples.append(m); };
    }
    void start()
    {
        monitor.start(QStringLiteral("sip-call-1"), [this] { return &stats; });
    }
    qsizetype reports() { return count("POST", path); }
};

} // namespace

class TestCallQualityMonitor : public QObject {
    Q_OBJECT
private slots:
    void stopBeforeTheFirstSampleSendsNothing()
    {
        MonitorFixture f;
        f.stats.receive(100, 0);
        f.start();
        f.monitor.stop();
        QTest::qWait(400);
        QCOMPARE(f.reports(), 0);
        QCOMPARE(f.stats.asked, 0);
        QVERIFY(!f.monitor.isMonitoring());
    }

    void samplesAndReportsUntilStoppedThenOneFinalReport()
    {
        MonitorFixture f;
        f.stats.receive(1000, 0);
        f.stats.flowing = 5;
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(f.reports() >= 2, 3000);
        f.stats.flowing = 0;
        f.stats.receive(f.stats.reports[0].value("packetsReceived").toDouble() + 90, 10);
        QTRY_VERIFY_WITH_TIMEOUT(!f.samples.isEmpty() && f.samples.last().packetLossPercent == 10.0, 2000);
        const auto before = f.reports();
        f.monitor.stop();
        QTRY_COMPARE_WITH_TIMEOUT(f.reports(), before + 1, 2000);
        const QJsonObject last = f.server.requests("POST", f.path).last().json();
        QCOMPARE(last.value("packet_loss_percent").toDouble(), 10.0); // the sample before the reset
        QStringList wireOrder;
        for (const QRegularExpressionMatch &m :
            QRegularExpression(R"re("([a-z_]+)":)re")
                .globalMatch(f.server.requests("POST", f.path).last().body))
            wireOrder << m.captured(1);
        QCOMPARE(wireOrder,
            (QStringList { "mos_score", "jitter_ms", "packet_loss_percent", "latency_ms", "packets_sent",
                "packets_received", "packets_lost", "bytes_received", "codec" }));
        QCOMPARE(last.value("codec").toString(), QStringLiteral("opus"));
        QCOMPARE(f.monitor.currentSample(), QualityMetrics());
        QTest::qWait(400);
        QCOMPARE(f.reports(), before + 1);
    }

    // A dead path (nothing arrives, nothing is counted lost) is no excellent call: nothing is reported for
    // it, also when the stream stops mid-call, while a window whose packets were all lost is reported as the
    // loss it is.
    void windowsWithoutPacketsAreNotReported()
    {
        MonitorFixture f;
        f.stats.receive(0, 0);
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(f.samples.size() >= 4, 3000);
        f.monitor.stop();
        QTest::qWait(300);
        QCOMPARE(f.reports(), 0);

        f.samples.clear();
        f.stats.receive(100, 0);
        f.stats.flowing = 5;
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(f.reports() >= 1, 3000);
        f.stats.flowing = 0; // the stream stops
        QTest::qWait(250);
        const auto before = f.reports();
        QTest::qWait(500);
        QCOMPARE(f.reports(), before);

        f.stats.losing = 5; // all lost since
        QTRY_VERIFY_WITH_TIMEOUT(f.reports() > before, 2000);
        QCOMPARE(
            f.server.requests("POST", f.path).last().json().value("packet_loss_percent").toDouble(), 100.0);
        QVERIFY(f.server.requests("POST", f.path).last().json().value("mos_score").toDouble() < 2);
    }

    void aSampleStillBeingReadWhenStoppedIsDropped()
    {
        MonitorFixture f;
        f.stats.receive(500, 0);
        f.stats.delay = 150ms;
        f.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.stats.asked, 1, 2000);
        f.monitor.stop(); // before the statistics arrive
        QTest::qWait(300);
        QVERIFY(f.samples.isEmpty());
        QCOMPARE(f.reports(), 0);
    }

    void restartCountsLossFromTheStartAndVideoCodecsAreIgnored()
    {
        MonitorFixture f;
        f.stats.receive(1000, 50, QStringLiteral("video/VP8"));
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(!f.samples.isEmpty(), 2000);
        QVERIFY(!f.samples.last().codec);
        f.start(); // counters begin again at 0
        f.samples.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!f.samples.isEmpty(), 2000);
        QCOMPARE(f.samples.first().packetLossPercent, 100.0 * 50 / 1050);
        f.stats.flowing = 5;
        QTRY_VERIFY_WITH_TIMEOUT(f.reports() >= 1, 2000);
        QVERIFY(!f.server.requests("POST", f.path).first().json().contains("codec"));
    }

    void failedStatisticsSkipOnlyThatSample()
    {
        MonitorFixture f;
        f.stats.fail = true;
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(f.stats.asked >= 2, 2000);
        QVERIFY(f.samples.isEmpty());
        f.stats.fail = false;
        f.stats.receive(100, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!f.samples.isEmpty(), 2000);
        QVERIFY(f.monitor.isMonitoring());
    }

    void callControlFailuresAreSwallowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no active call") << 404 << QByteArray(R"({"message": "Not found."})");
        QTest::newRow("no uuid") << 200 << QByteArray(R"({"call": {}})");
        QTest::newRow("uuid not text") << 200 << QByteArray(R"({"uuid": 7})");
        QTest::newRow("not an object") << 200 << QByteArray(R"(["x"])");
        QTest::newRow("server error") << 500 << QByteArray(R"({"message": "down"})");
    }
    void callControlFailuresAreSwallowed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        DataFixture f;
        f.signIn();
        f.answer("GET", ApiEndpoints::activeCall, body, status);
        f.answer("POST", "/api/v1/mobile/calls/{uuid}/answered", body, status);
        CallControlApi &api = f.container.read(callControlApiProvider);
        QCOMPARE(QCoro::waitFor(api.getActiveCallUuid()), std::nullopt);
        QCoro::waitFor(
            api.reportCallAnswered(QStringLiteral("a/b"), QStringLiteral("olvex-1"))); // returns normally
        QVERIFY(f.server.requests()
                    .last()
                    .url.toString(QUrl::FullyEncoded)
                    .endsWith("/api/v1/mobile/calls/a%2Fb/answered"));
    }
};

QTEST_GUILESS_MAIN(TestCallQualityMonitor)
#include "tst_call_quality_monitor.moc"
