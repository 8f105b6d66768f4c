#include "playout_meter.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

using namespace olvex::webrtc;

namespace {

void feedSine(PlayoutMeter &meter, double hz, double amplitude, int ms)
{
    const int perBuffer = PlayoutMeter::sampleRate / 50; // 20 ms, as decoded Opus frames come
    std::vector<int16_t> buffer(perBuffer);
    for (int start = 0; start < PlayoutMeter::sampleRate * ms / 1000; start += perBuffer) {
        for (int i = 0; i < perBuffer; ++i)
            buffer[i] = int16_t(amplitude * 32767
                * std::sin(2 * std::numbers::pi * hz * (start + i) / PlayoutMeter::sampleRate));
        meter.addPcm(buffer.data(), perBuffer);
    }
}

} // namespace

class TestPlayoutMeter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toneLevelPicksOutTheFrequency_data()
    {
        QTest::addColumn<double>("playedHz");
        QTest::addColumn<double>("askedHz");
        QTest::addColumn<double>("level");
        QTest::newRow("440 at 440") << 440.0 << 440.0 << 0.3;
        QTest::newRow("880 at 880") << 880.0 << 880.0 << 0.3;
        QTest::newRow("440 at 880") << 440.0 << 880.0 << 0.0;
        QTest::newRow("880 at 440") << 880.0 << 440.0 << 0.0;
    }

    void toneLevelPicksOutTheFrequency()
    {
        QFETCH(double, playedHz);
        QFETCH(double, askedHz);
        QFETCH(double, level);
        PlayoutMeter meter;
        feedSine(meter, playedHz, 0.3, 300);
        const PlayoutReport report = meter.report(askedHz);
        QVERIFY2(std::abs(report.toneLevel - level) < 0.02, qPrintable(QString::number(report.toneLevel)));
        QVERIFY(std::abs(report.rms - 0.3 / std::sqrt(2.0)) < 0.01);
        QCOMPARE(report.decodedBuffers, 15);
    }

    void onlyTheLastHundredMillisecondsCount()
    {
        PlayoutMeter meter;
        feedSine(meter, 440, 0.5, 200);
        feedSine(meter, 440, 0.0, 100);
        QCOMPARE(meter.report(440).rms, 0.0);
        QCOMPARE(meter.report(440).toneLevel, 0.0);
    }

    void rtpPacketsAreCountedApart()
    {
        PlayoutMeter meter;
        meter.countRtpPacket();
        meter.countRtpPacket();
        QCOMPARE(meter.report(440).rtpPackets, 2);
        QCOMPARE(meter.report(440).decodedBuffers, 0);
    }
};

QTEST_GUILESS_MAIN(TestPlayoutMeter)
#include "tst_playout_meter.moc"
