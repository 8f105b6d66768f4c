/*
 * Notes the header fields and arrival times of incoming RTP packets. attach() listens for elements
 * added at any depth of the pipeline and puts a probe on the source pad of each nicesrc, so it has
 * to be called before those elements are added. The probe passes every datagram it can map to
 * datagramArrived(), which filters and records. The signal handler and each probe hold their own
 * shared reference, which keeps the meter alive while they exist.
 */
#include "wire_meter.h"

#include "gst_ptr.h"

#include <cstring>

namespace olvex::webrtc {

namespace {

using MeterRef = std::shared_ptr<WireMeter>;

GstPadProbeReturn meterDatagram(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        (*static_cast<MeterRef *>(data))->datagramArrived(map.data, map.size);
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void onDeepElementAdded(GstBin *, GstBin *, GstElement *element, gpointer data)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "nicesrc") != 0)
        return;
    GstObjectPtr<GstPad> src(gst_element_get_static_pad(element, "src"));
    gst_pad_add_probe(src.get(), GST_PAD_PROBE_TYPE_BUFFER, meterDatagram,
        new MeterRef(*static_cast<MeterRef *>(data)),
        [](gpointer ref) { delete static_cast<MeterRef *>(ref); });
}

} // namespace

void WireMeter::connected()
{
    QMutexLocker lock(&m_mutex);
    // A time already set stays, so a repeated call does not move it.
    if (m_report.connectedAtUs < 0)
        m_report.connectedAtUs = g_get_monotonic_time();
}

void WireMeter::datagramArrived(const guint8 *data, gsize size)
{
    // RTP and RTCP share the port: version 2 in the first byte, and RTCP's packet types 192-223
    // in the second (RFC 5761). STUN and DTLS start with other first bytes.
    if (size < 12 || (data[0] & 0xC0) != 0x80)
        return;
    // Without the marker bit, RTCP's 192-223 become 64-95: a sender report, 200, reads as 72.
    const int payloadType = data[1] & 0x7F;
    if (payloadType >= 64 && payloadType < 96)
        return;
    const auto word = [data](int at) {
        return (quint32(data[at]) << 24) | (quint32(data[at + 1]) << 16) | (quint32(data[at + 2]) << 8)
            | quint32(data[at + 3]);
    };
    const RtpArrival arrival { g_get_monotonic_time(), payloadType, quint16((data[2] << 8) | data[3]),
        word(4), word(8) };
    // Set ahead of the size check below, so the latest arrival time keeps moving once the list is
    // full and further packets are no longer added.
    m_lastRtpUs.store(arrival.atUs, std::memory_order_relaxed);
    QMutexLocker lock(&m_mutex);
    if (m_report.rtp.size() < keptPackets)
        m_report.rtp.append(arrival);
}

WireReport WireMeter::report() const
{
    QMutexLocker lock(&m_mutex);
    return m_report;
}

void WireMeter::attach(GstElement *pipeline, const std::shared_ptr<WireMeter> &meter)
{
    g_signal_connect_data(
        pipeline, "deep-element-added", G_CALLBACK(onDeepElementAdded), new MeterRef(meter),
        [](gpointer ref, GClosure *) { delete static_cast<MeterRef *>(ref); }, GConnectFlags(0));
}

} // namespace olvex::webrtc
