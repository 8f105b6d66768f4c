#pragma once

#include <olvex/webrtc/gst_webrtc_media.h>

#include <QMutex>

#include <gst/gst.h>

#include <atomic>
#include <memory>

namespace olvex::webrtc {

// Records what the far end puts on the wire towards us: the header and arrival time of each RTP
// packet as it leaves the network (an SRTP header travels in the clear), and when the connection
// came up. Fed from streaming threads, read from the UI thread.
class WireMeter {
public:
    // Packets kept per call: half a minute of 20 ms frames.
    static constexpr qsizetype keptPackets = 1500;

    void connected();
    void datagramArrived(const guint8 *data, gsize size);
    WireReport report() const;
    // When the far end's latest RTP packet arrived (monotonic clock, microseconds); -1 before the first.
    qint64 lastRtpUs() const { return m_lastRtpUs.load(std::memory_order_relaxed); }

    // Meters every datagram that the ICE sources of `pipeline` receive, for as long as it lives.
    static void attach(GstElement *pipeline, const std::shared_ptr<WireMeter> &meter);

private:
    mutable QMutex m_mutex;
    WireReport m_report;
    std::atomic<qint64> m_lastRtpUs { -1 };
};

} // namespace olvex::webrtc
