/*
 * Opens an input device in a pipeline of its own and meters its level. open() builds the pipeline,
 * hands it to a CaptureStream and blocks until it plays, or throws a MediaError. From the first
 * buffer on, a probe on the sink's pad stores peaks in an atomic that the stream shares. stop()
 * ends the capture, and the destructor calls it too.
 */
#include "capture_stream.h"

#include "gst_ptr.h"
#include "live_pipelines.h"

#include <QUuid>

#include <algorithm>
#include <cstdlib>

namespace olvex::webrtc {

namespace {
// Limits each wait for a message in open(), not the whole opening: every state change that arrives
// starts a new wait.
constexpr GstClockTime openTimeout = 3 * GST_SECOND;

// The peak of each buffer of 16-bit samples, kept for the meter.
GstPadProbeReturn measure(GstPad *, GstPadProbeInfo *info, gpointer level)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto *samples = reinterpret_cast<const gint16 *>(map.data);
        // An int, because -32768 has the magnitude 32768, one more than a gint16 holds. That
        // sample stores a level of 1.0, a peak of 16384 stores 0.5 and an empty buffer 0.
        int peak = 0;
        for (gsize i = 0; i < map.size / sizeof(gint16); ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        gst_buffer_unmap(buffer, &map);
        static_cast<std::atomic<double> *>(level)->store(peak / 32768.0);
    }
    return GST_PAD_PROBE_OK;
}

platform::MediaError notReadable(const QString &why)
{
    return platform::MediaError(("NotReadableError: " + why).toStdString());
}
} // namespace

std::shared_ptr<CaptureStream> CaptureStream::open(const QString &deviceId)
{
    ensureGstInitialised();
    GstElement *pipeline = gst_pipeline_new(nullptr);
    trackPipeline(pipeline);
    GstElement *source = gst_element_factory_make("pulsesrc", nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, convert, sink, nullptr);
    gst_element_link(source, convert);
    // measure() reads the bytes as gint16, so this format and that cast have to change together.
    GstCaps *caps = gst_caps_from_string("audio/x-raw,format=S16LE");
    gst_element_link_filtered(convert, sink, caps);
    gst_caps_unref(caps);
    // With an empty id the property stays unset and pulsesrc uses the sound server's default
    // source.
    if (!deviceId.isEmpty())
        g_object_set(source, "device", deviceId.toUtf8().constData(), nullptr);
    // From here on, the stream owns the pipeline and stops it on every exit.
    std::shared_ptr<CaptureStream> stream(
        new CaptureStream(pipeline, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    GstObjectPtr<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
    // The probe holds its own share of the level, so a buffer still passing never writes to freed
    // memory; the share is deleted with the probe.
    auto *level = new std::shared_ptr<std::atomic<double>>(stream->m_level);
    gst_pad_add_probe(
        sinkPad.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *pad, GstPadProbeInfo *info, gpointer data) {
            return measure(pad, info, static_cast<std::shared_ptr<std::atomic<double>> *>(data)->get());
        },
        level, [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<double>> *>(data); });

    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw notReadable(QStringLiteral("the input device cannot be opened"));
    GstObjectPtr<GstBus> bus(gst_element_get_bus(pipeline));
    for (;;) {
        GstMessage *message = gst_bus_timed_pop_filtered(
            bus.get(), openTimeout, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_STATE_CHANGED));
        if (!message)
            throw notReadable(QStringLiteral("the input device did not start"));
        const bool failed = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        GstState state = GST_STATE_NULL;
        // Elements inside the pipeline post their state changes on this bus too. Only the
        // pipeline's own message tells that the whole of it is playing; for the others `state`
        // stays NULL and the loop goes on.
        if (!failed && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline))
            gst_message_parse_state_changed(message, nullptr, &state, nullptr);
        gst_message_unref(message);
        if (failed)
            throw notReadable(QStringLiteral("the input device failed"));
        if (state == GST_STATE_PLAYING)
            break;
    }
    // Nothing reads the bus from now on.
    gst_bus_set_flushing(bus.get(), TRUE);
    return stream;
}

// Takes over the caller's reference to the pipeline, which stop() releases.
CaptureStream::CaptureStream(GstElement *pipeline, QString id)
    : m_pipeline(pipeline)
    , m_id(std::move(id))
{
}

CaptureStream::~CaptureStream()
{
    stop();
}

void CaptureStream::stop()
{
    if (!m_pipeline)
        return;
    // GStreamer requires the NULL state before the last reference goes; it also ends the streaming
    // thread. Clearing the pointer afterwards makes a second stop() do nothing.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

} // namespace olvex::webrtc
