#include "receive_branch.h"

#include "gst_ptr.h"
#include "media_log.h"

namespace olvex::webrtc {

namespace {

GstPadProbeReturn countRtp(GstPad *, GstPadProbeInfo *, gpointer data)
{
    (*static_cast<MeterRef *>(data))->countRtpPacket();
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn meterPcm(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        (*static_cast<MeterRef *>(data))
            ->addPcm(reinterpret_cast<const int16_t *>(map.data), qsizetype(map.size / sizeof(int16_t)));
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void releaseMeter(gpointer data)
{
    delete static_cast<MeterRef *>(data);
}

void addMeterProbe(GstPad *pad, GstPadProbeCallback callback, const MeterRef &meter)
{
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, callback, new MeterRef(meter), releaseMeter);
}

// One write per decoded frame (the default 10 ms asks the sound server twice as often); the
// shorter buffer keeps the playout latency 10 ms below the default's.
constexpr char playoutBuffering[] = "latency-time=20000 buffer-time=180000";

// Unlike the echo's, a room's audio is not held back: the others hear it live. No sink waits
// for a first buffer, which would hold the tee's one thread from the others.
QByteArray roomSinks(const QStringList &channels)
{
    QByteArray sinks("tee name=room");
    for (const QString &channel : channels)
        sinks += " room. ! interaudiosink sync=false async=false channel=\"" + channel.toUtf8() + '"';
    return sinks;
}

} // namespace

GstElement *makeReceiveBranch(const QString &encoding, const Playout &playout, const MeterRef &meter)
{
    // No queue in front: the jitter buffer's own thread pushes each packet, and one more
    // thread would be woken per packet for nothing. The decoder itself gives the playout's
    // format (it decodes a stereo stream to mono), so no converter sits in each packet's way.
    if (encoding == QLatin1String("OPUS")) {
        const QByteArray description
            = QByteArray("rtpopusdepay ! opusdec plc=true ! "
                         "capsfilter caps=\"audio/x-raw,format=S16LE,rate=48000,channels=1\" name=pcm ! ")
            + (!playout.roomChannels.isEmpty() ? roomSinks(playout.roomChannels)
                    : !playout.echoChannel.isEmpty()
                    ? "queue min-threshold-time=500000000 max-size-time=2000000000 max-size-buffers=0 "
                      "max-size-bytes=0 ! "
                      "interaudiosink sync=false channel="
                        + playout.echoChannel.toUtf8()
                    : (playout.toDevice ? QByteArray("pulsesink name=playout ") + playoutBuffering
                                        : QByteArray("fakesink name=playout sync=true")));
        GError *error = nullptr;
        GstElement *bin = gst_parse_bin_from_description(description.constData(), TRUE, &error);
        if (!bin) {
            qCWarning(lcMedia) << "cannot build the decoder:" << error->message;
            g_error_free(error);
            return nullptr;
        }
        if (playout.toDevice && !playout.outputDevice.isEmpty()) {
            GstObjectPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(bin), "playout"));
            g_object_set(sink.get(), "device", playout.outputDevice.toUtf8().constData(), nullptr);
        }
        GstObjectPtr<GstPad> rtpIn(gst_element_get_static_pad(bin, "sink"));
        addMeterProbe(rtpIn.get(), countRtp, meter);
        GstObjectPtr<GstElement> pcm(gst_bin_get_by_name(GST_BIN(bin), "pcm"));
        GstObjectPtr<GstPad> pcmOut(gst_element_get_static_pad(pcm.get(), "src"));
        addMeterProbe(pcmOut.get(), meterPcm, meter);
        return bin;
    }
    // Received tones surface as "dtmf-event" bus messages of the depayloader.
    const char *description
        = encoding == QLatin1String("TELEPHONE-EVENT") ? "rtpdtmfdepay ! fakesink" : "fakesink";
    return gst_parse_bin_from_description(description, TRUE, nullptr);
}

} // namespace olvex::webrtc
