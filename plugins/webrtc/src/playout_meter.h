#pragma once

#include <olvex/webrtc/gst_webrtc_media.h>

#include <QMutex>

#include <array>
#include <cstdint>

namespace olvex::webrtc {

// Keeps the last 100 ms of decoded far-end audio (48 kHz mono) and the packet counts.
// Fed from streaming threads, read from the UI thread.
class PlayoutMeter {
public:
    static constexpr int sampleRate = 48000;

    void countRtpPacket();
    void addPcm(const int16_t *samples, qsizetype count);
    // Goertzel amplitude at `toneHz` over the kept window.
    PlayoutReport report(double toneHz) const;

private:
    mutable QMutex m_mutex;
    std::array<int16_t, sampleRate / 10> m_window {};
    qsizetype m_next = 0;
    qint64 m_rtpPackets = 0;
    qint64 m_decodedBuffers = 0;
    qint64 m_firstDecodedAtUs = -1;
};

} // namespace olvex::webrtc
