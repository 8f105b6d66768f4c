#include "w3c_stats.h"

#include <QTest>

using namespace olvex::webrtc;

namespace {

QVariantMap report(const QList<QVariantMap> &reports, const QString &type)
{
    for (const QVariantMap &r : reports) {
        if (r.value(QStringLiteral("type")) == type)
            return r;
    }
    return {};
}

// The shape of a webrtcbin 1.22 get-stats reply for an audio call (plus a browser's video codec).
QList<QVariantMap> gstReply()
{
    return {
        { { "type", "codec" }, { "id", "codec-a" }, { "mime-type", "audio/OPUS" }, { "payload-type", 111u },
            { "clock-rate", 48000u } },
        { { "type", "codec" }, { "id", "codec-v" }, { "mime-type", "video/VP8" } },
        { { "type", "inbound-rtp" }, { "id", "in-a" }, { "codec-id", "codec-a" },
            { "packets-received", quint64(1000) }, { "packets-lost", qint64(3) }, { "jitter", 0.02 },
            { "bytes-received", quint64(160000) } },
        { { "type", "inbound-rtp" }, { "id", "in-v" }, { "codec-id", "codec-v" },
            { "packets-received", quint64(5) } },
        // A far source known only from its RTCP, as 1.22 lists it early in a call on a lossy link.
        { { "type", "inbound-rtp" }, { "id", "in-rtcp-only" }, { "codec-id", "codec-a" },
            { "packets-received", quint64(0) }, { "bytes-received", quint64(0) }, { "jitter", 0.0 } },
        { { "type", "outbound-rtp" }, { "id", "out-a" }, { "packets-sent", quint64(990) } },
        { { "type", "remote-inbound-rtp" }, { "id", "rin-a" }, { "codec-id", "codec-a" },
            { "round-trip-time", 0.0875 }, { "packets-lost", qint64(-1) } },
        { { "type", "local-candidate" }, { "id", "ice-candidate-remote_1" }, { "candidate-type", "host" } },
        { { "type", "remote-candidate" }, { "id", "ice-candidate-local_1" }, { "candidate-type", "relay" } },
    };
}

} // namespace

class TestW3cStats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesBecomeCamelCase_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("packetsReceived") << "inbound-rtp"
                                         << "packetsReceived" << QVariant(quint64(1000));
        QTest::newRow("packetsLost") << "inbound-rtp"
                                     << "packetsLost" << QVariant(qint64(3));
        QTest::newRow("jitter in seconds") << "inbound-rtp"
                                           << "jitter" << QVariant(0.02);
        QTest::newRow("bytesReceived") << "inbound-rtp"
                                       << "bytesReceived" << QVariant(quint64(160000));
        QTest::newRow("packetsSent") << "outbound-rtp"
                                     << "packetsSent" << QVariant(quint64(990));
        QTest::newRow("roundTripTime") << "remote-inbound-rtp"
                                       << "roundTripTime" << QVariant(0.0875);
        QTest::newRow("codecId") << "inbound-rtp"
                                 << "codecId" << QVariant(QStringLiteral("codec-a"));
        QTest::newRow("opus mime type") << "codec"
                                        << "mimeType" << QVariant(QStringLiteral("audio/opus"));
        QTest::newRow("audio rtp kind") << "inbound-rtp"
                                        << "kind" << QVariant(QStringLiteral("audio"));
        QTest::newRow("codec-less rtp kind") << "outbound-rtp"
                                             << "kind" << QVariant(QStringLiteral("audio"));
        QTest::newRow("remote inbound kind") << "remote-inbound-rtp"
                                             << "kind" << QVariant(QStringLiteral("audio"));
    }

    void namesBecomeCamelCase()
    {
        QFETCH(QString, type);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QCOMPARE(report(toW3cStats(gstReply()), type).value(field), value);
    }

    void videoKeepsItsKindAndMimeType()
    {
        const auto stats = toW3cStats(gstReply());
        QVariantMap video;
        for (const QVariantMap &r : stats) {
            if (r.value(QStringLiteral("id")) == QLatin1String("in-v"))
                video = r;
        }
        QCOMPARE(video.value(QStringLiteral("kind")).toString(), QStringLiteral("video"));
        QVERIFY(stats.contains(
            QVariantMap { { "type", "codec" }, { "id", "codec-v" }, { "mimeType", "video/VP8" } }));
    }

    // A reader taking the last inbound audio report must find the stream that carries the audio.
    void onlyStreamsThatReceivedAreInbound()
    {
        QStringList inbound;
        for (const QVariantMap &r : toW3cStats(gstReply())) {
            if (r.value(QStringLiteral("type")) == QLatin1String("inbound-rtp"))
                inbound << r.value(QStringLiteral("id")).toString();
        }
        QCOMPARE(inbound, QStringList({ "in-a", "in-v" }));
    }

    void candidateTypesArePutRight()
    {
        const auto stats = toW3cStats(gstReply());
        QCOMPARE(report(stats, QStringLiteral("local-candidate")).value(QStringLiteral("id")).toString(),
            QStringLiteral("ice-candidate-local_1"));
        QCOMPARE(report(stats, QStringLiteral("remote-candidate"))
                     .value(QStringLiteral("candidateType"))
                     .toString(),
            QStringLiteral("host"));
    }

    void noKebabNamesRemain()
    {
        for (const QVariantMap &r : toW3cStats(gstReply())) {
            for (auto it = r.cbegin(); it != r.cend(); ++it)
                QVERIFY2(!it.key().contains(QLatin1Char('-')), qPrintable(it.key()));
        }
    }
};

QTEST_GUILESS_MAIN(TestW3cStats)
#include "tst_w3c_stats.moc"
