#include "playout_meter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace olvex::webrtc {

void PlayoutMeter::countRtpPacket()
{
    QMutexLocker lock(&m_mutex);
    ++m_rtpPackets;
}

void PlayoutMeter::addPcm(const int16_t *samples, qsizetype count)
{
    QMutexLocker lock(&m_mutex);
    if (m_decodedBuffers++ == 0)
        m_firstDecodedAtUs = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // Only the window's worth at the end counts; it goes in at most two copies around the ring.
    const qsizetype size = qsizetype(m_window.size());
    if (count > size) {
        samples += count - size;
        count = size;
    }
    while (count > 0) {
        const qsizetype run = std::min(count, size - m_next);
        std::copy_n(samples, run, m_window.begin() + m_next);
        samples += run;
        count -= run;
        m_next = (m_next + run) % size;
    }
}

PlayoutReport PlayoutMeter::report(double toneHz) const
{
    std::vector<double> x;
    PlayoutReport r;
    {
        QMutexLocker lock(&m_mutex);
        r.rtpPackets = m_rtpPackets;
        r.decodedBuffers = m_decodedBuffers;
        r.firstDecodedAtUs = m_firstDecodedAtUs;
        x.reserve(m_window.size());
        for (size_t i = 0; i < m_window.size(); ++i)
            x.push_back(m_window[(m_next + i) % m_window.size()] / 32768.0);
    }
    double energy = 0;
    for (double v : x)
        energy += v * v;
    r.rms = std::sqrt(energy / x.size());

    const double coefficient = 2 * std::cos(2 * std::numbers::pi * toneHz / sampleRate);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    r.toneLevel = 2 * std::sqrt(std::max(power, 0.0)) / x.size();
    return r;
}

} // namespace olvex::webrtc
