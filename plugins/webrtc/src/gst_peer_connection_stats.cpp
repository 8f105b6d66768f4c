#include "gst_peer_connection.h"

#include "gst_structure_map.h"
#include "media_log.h"
#include "w3c_stats.h"

#include <algorithm>

namespace olvex::webrtc {

// Statistics, and the watch on the far end's media still arriving.

namespace {

// Opus sends a frame at least every 400 ms even in silence (DTX): this much without one is a stopped stream.
constexpr std::chrono::milliseconds inboundSilenceLimit { 3000 };

} // namespace

QCoro::Task<QList<QVariantMap>> GstPeerConnection::getStats()
{
    auto self = shared_from_this();
    ensureOpen();
    if (!m_pipeline)
        co_return {};
    const Deferred<Reply> request
        = promised([&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, "get-stats", nullptr, p); });
    const Reply reply = co_await request;
    QList<QVariantMap> reports;
    if (!reply)
        co_return reports;
    const int n = gst_structure_n_fields(reply.get());
    for (int i = 0; i < n; ++i) {
        const GValue *value
            = gst_structure_get_value(reply.get(), gst_structure_nth_field_name(reply.get(), i));
        if (G_VALUE_TYPE(value) == GST_TYPE_STRUCTURE)
            reports.append(structureToMap(gst_value_get_structure(value)));
    }
    co_return toW3cStats(reports);
}

void GstPeerConnection::checkInboundMedia()
{
    // Only a far end that should send to us can be missed: a hold, ours or theirs, may keep it quiet.
    bool flowing = true;
    if (m_state == PeerConnectionState::Connected && m_direction == MediaDirection::SendRecv) {
        const qint64 since = std::max(m_wire->lastRtpUs(), m_inboundDueSinceUs);
        flowing = g_get_monotonic_time() - since < std::chrono::microseconds(inboundSilenceLimit).count();
    }
    if (flowing == m_inboundFlowing)
        return;
    m_inboundFlowing = flowing;
    qCDebug(lcMedia) << (flowing ? "the far end's media arrives again"
                                 : "the far end's media stopped arriving");
    if (m_events.inboundMediaChanged)
        m_events.inboundMediaChanged(flowing);
}

} // namespace olvex::webrtc
