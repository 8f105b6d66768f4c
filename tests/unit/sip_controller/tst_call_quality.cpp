// The MOS estimate and the reading of a peer connection's statistics into a sample.
#include "features/sip/data/call_quality_monitor.h"

#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {

QVariantMap report(const QString &type, QVariantMap values, const QString &kind = QStringLiteral("audio"))
{
    values.insert(QStringLiteral("type"), type);
    if (!kind.isEmpty())
        values.insert(QStringLiteral("kind"), kind);
    return values;
}

QVariantMap inbound(double received, double lost, double jitter = 0, double bytes = 0)
{
    return report(QStringLiteral("inbound-rtp"),
        { { "packetsReceived", received }, { "packetsLost", lost }, { "jitter", jitter },
            { "bytesReceived", bytes } });
}

QVariantMap codec(const QString &mime)
{
    return report(QStringLiteral("codec"), { { "mimeType", mime } }, QString());
}

} // namespace

class TestCallQuality : public QObject {
    Q_OBJECT
private slots:
    void mosScore_data()
    {
        QTest::addColumn<double>("jitter");
        QTest::addColumn<double>("latency");
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("mos");
        QTest::newRow("perfect line") << 0.0 << 0.0 << 0.0 << 4.4046;
        QTest::newRow("delay past 120 ms") << 30.0 << 150.0 << 0.0 << 3.9025;
        QTest::newRow("half the packets lost") << 0.0 << 0.0 << 50.0 << 1.5936;
        QTest::newRow("rating clamped at 0") << 100.0 << 400.0 << 20.0 << 1.0;
    }
    void mosScore()
    {
        QFETCH(double, jitter);
        QFETCH(double, latency);
        QFETCH(double, loss);
        QFETCH(double, mos);
        QVERIFY2(qAbs(olvex::mosScore(jitter, latency, loss) - mos) < 0.00005,
            qPrintable(QString::number(olvex::mosScore(jitter, latency, loss), 'f', 6)));
    }

    void lossShareSinceThePreviousSample_data()
    {
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("lost");
        QTest::addColumn<qint64>("lastReceived");
        QTest::addColumn<qint64>("lastLost");
        QTest::addColumn<double>("share");
        QTest::newRow("nothing lost") << 1000.0 << 0.0 << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("ten of a hundred") << 1090.0 << 10.0 << qint64(1000) << qint64(0) << 10.0;
        QTest::newRow("no new packets") << 1000.0 << 5.0 << qint64(1000) << qint64(5) << 0.0;
        QTest::newRow("falling lost total counts as none")
            << 1100.0 << 3.0 << qint64(1000) << qint64(8) << 0.0;
        QTest::newRow("falling received total counts as none")
            << 900.0 << 10.0 << qint64(1000) << qint64(0) << 100.0;
        QTest::newRow("fractions are truncated") << 99.9 << 1.9 << qint64(0) << qint64(0) << 1.0;
    }
    void lossShareSinceThePreviousSample()
    {
        QFETCH(double, received);
        QFETCH(double, lost);
        QFETCH(qint64, lastReceived);
        QFETCH(qint64, lastLost);
        QFETCH(double, share);
        const auto m = QualityMetrics::fromStats({ inbound(received, lost) }, lastReceived, lastLost);
        QCOMPARE(m.packetLossPercent, share);
        QCOMPARE(m.packetsReceived, qint64(received));
        QCOMPARE(m.packetsLost, qint64(lost));
    }

    void readsTheAudioReports()
    {
        const QList<QVariantMap> stats {
            codec(QStringLiteral("video/VP8")),
            inbound(500, 0, 0.02, 80000),
            report(QStringLiteral("inbound-rtp"), { { "packetsReceived", 7 } }, QStringLiteral("video")),
            report(QStringLiteral("outbound-rtp"), { { "packetsSent", 480 } }),
            report(QStringLiteral("remote-inbound-rtp"), { { "roundTripTime", 0.0875 } }),
            codec(QStringLiteral("audio/opus")),
        };
        const auto m = QualityMetrics::fromStats(stats, 0, 0);
        QCOMPARE(m.jitterMs, 20.0);
        QCOMPARE(m.latencyMs, qint64(44)); // 43.75 rounds up
        QCOMPARE(m.packetsReceived, qint64(500));
        QCOMPARE(m.packetsSent, qint64(480));
        QCOMPARE(m.bytesReceived, qint64(80000));
        QCOMPARE(m.codec, std::optional<QString>(QStringLiteral("opus")));
        QCOMPARE(m.mosScore, olvex::mosScore(20.0, 44.0, 0.0));
    }

    void missingReportsCountAsZero()
    {
        const auto m
            = QualityMetrics::fromStats({ inbound(100, 0), codec(QStringLiteral("video/H264")) }, 0, 0);
        QCOMPARE(m.latencyMs, qint64(0)); // no remote-inbound-rtp
        QCOMPARE(m.packetsSent, qint64(0));
        QCOMPARE(m.codec, std::nullopt);
        QCOMPARE(m.mosScore, olvex::mosScore(0, 0, 0));
        QCOMPARE(QualityMetrics::fromStats({}, 0, 0).packetLossPercent, 0.0);
    }

    void reportBody_data()
    {
        QTest::addColumn<bool>("withCodec");
        QTest::newRow("with codec") << true;
        QTest::newRow("without codec") << false;
    }
    void reportBody()
    {
        QFETCH(bool, withCodec);
        QualityMetrics m;
        m.mosScore = 4.123456789;
        m.jitterMs = 12.5;
        m.packetLossPercent = 1.25;
        m.latencyMs = 44;
        m.packetsSent = 1;
        m.packetsReceived = 2;
        m.packetsLost = 3;
        m.bytesReceived = 4;
        if (withCodec)
            m.codec = QStringLiteral("opus");
        const QJsonObject body = m.toReportJson();
        QStringList keys { "bytes_received", "jitter_ms", "latency_ms", "mos_score", "packet_loss_percent",
            "packets_lost", "packets_received", "packets_sent" };
        if (withCodec)
            keys.append("codec");
        keys.sort();
        QCOMPARE(body.keys(), keys);
        QCOMPARE(body.value("mos_score").toDouble(), 4.123456789); // unrounded
        QCOMPARE(body.value("latency_ms").toInteger(), 44);
        QCOMPARE(body.value("codec").toString(), withCodec ? QStringLiteral("opus") : QString());
    }
};

QTEST_GUILESS_MAIN(TestCallQuality)
#include "tst_call_quality.moc"
