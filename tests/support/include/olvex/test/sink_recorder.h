#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <optional>

namespace olvex::testing {

// What the default sink of the sound server plays, as a listener at the speaker hears it: its
// monitor recorded with 20 ms of buffering (parec's default of 2 s would deliver in bursts).
// Times are in the recording's own clock, so an event can be placed on it by `now()`.
class SinkRecorder {
public:
    static constexpr int rate = 16000;

    ~SinkRecorder()
    {
        m_parec.kill();
        m_parec.waitForFinished(3000);
    }

    // Starts, and waits until the monitor delivers in real time (its first block comes late).
    bool start()
    {
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput,
            [this] { m_pcm += m_parec.readAllStandardOutput(); });
        m_parec.start(QStringLiteral("parec"),
            { QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--channels=1"),
                QStringLiteral("--latency-msec=20"), QStringLiteral("--raw") });
        if (!m_parec.waitForStarted(5000))
            return false;
        if (!QTest::qWaitFor([this] { return !m_pcm.isEmpty(); }, 5000))
            return false;
        const qsizetype first = m_pcm.size();
        QTest::qWait(300);
        return m_pcm.size() - first > bytesPerMs * 200; // flowing at about the clock's pace
    }

    // The recording's time now, in ms: what it has received.
    qint64 now() const { return m_pcm.size() / bytesPerMs; }

    // The start (ms) of the first 40 ms window from `fromMs` on whose sound is mostly at one of
    // `frequencies` and clearly above silence; none when there is no such window.
    std::optional<qint64> firstToneAt(const QList<double> &frequencies, qint64 fromMs = 0) const
    {
        constexpr int window = rate / 25;
        const auto *samples = reinterpret_cast<const qint16 *>(m_pcm.constData());
        const qsizetype count = m_pcm.size() / 2;
        for (qsizetype start = fromMs * rate / 1000; start + window <= count; start += window / 2) {
            double energy = 0;
            for (int i = 0; i < window; ++i)
                energy += double(samples[start + i]) * samples[start + i];
            const double rms = std::sqrt(energy / window);
            if (rms < 300) // about -40 dBFS: silence, or nearly
                continue;
            double strongest = 0;
            for (double f : frequencies)
                strongest = std::max(strongest, amplitudeAt(samples + start, window, f));
            // A pure tone's amplitude is rms * sqrt(2); most of the sound must be at the tone.
            if (strongest > 0.5 * rms * std::sqrt(2.0))
                return start * 1000 / rate;
        }
        return std::nullopt;
    }

    // The loudest level (rms over 40 ms windows) from `fromMs` on.
    double loudest(qint64 fromMs = 0) const
    {
        constexpr int window = rate / 25;
        const auto *samples = reinterpret_cast<const qint16 *>(m_pcm.constData());
        double best = 0;
        for (qsizetype start = fromMs * rate / 1000; start + window <= m_pcm.size() / 2; start += window) {
            double energy = 0;
            for (int i = 0; i < window; ++i)
                energy += double(samples[start + i]) * samples[start + i];
            best = std::max(best, std::sqrt(energy / window));
        }
        return best;
    }

private:
    static constexpr int bytesPerMs = rate * 2 / 1000;

    // Goertzel: the amplitude of the sound at `frequency`.
    static double amplitudeAt(const qint16 *samples, int n, double frequency)
    {
        const double k = 2 * std::cos(2 * M_PI * frequency / rate);
        double a = 0, b = 0;
        for (int i = 0; i < n; ++i) {
            const double next = samples[i] + k * a - b;
            b = a;
            a = next;
        }
        return 2 * std::sqrt(std::max(0.0, a * a + b * b - k * a * b)) / n;
    }

    QProcess m_parec;
    QByteArray m_pcm;
};

} // namespace olvex::testing
