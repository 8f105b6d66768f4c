#include "gst_peer_connection.h"

#include "gst_ptr.h"
#include "live_pipelines.h"
#include "send_sequence.h"

#include <QThreadPool>

namespace olvex::webrtc {

using platform::MediaError;

// Building and starting the pipeline: capture, encoder, DTMF mux, send gate and webrtcbin.

namespace {

constexpr gint64 devicePeriodUs = 20000;
constexpr int encoderComplexity = 6;
// Room for the largest block a sound-server source delivers at once (a source of a fixed two-second
// latency posts two seconds in one go; the default 200 ms made the server drop the rest of each block).
constexpr gint64 deviceBufferUs = 4000000;

QString opusCaps(int pt)
{
    return QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=%1,"
                          "encoding-params=(string)2")
        .arg(pt);
}

// The encoder's first packet is stamped its look-ahead (6.5 ms) off the frame grid: the step to the
// second one is 13.5 ms. Most calls connect later and the DTLS gate drops it anyway; one that
// connects before the microphone's first frame would send it.
void dropStartUpFrame(GstPad *encoded)
{
    gst_pad_add_probe(
        encoded, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *pad, GstPadProbeInfo *info, gpointer) {
            if (GST_BUFFER_FLAG_IS_SET(GST_PAD_PROBE_INFO_BUFFER(info), GST_BUFFER_FLAG_HEADER))
                return GST_PAD_PROBE_OK;
            gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
            return GST_PAD_PROBE_DROP;
        },
        nullptr, nullptr);
}

// A sound server's source delivers its first audio tens of milliseconds after it starts playing:
// when that was is what the first packet's time is to be read against.
void noteFirstCapture(GstPad *captured, const std::shared_ptr<std::atomic<qint64>> &at)
{
    gst_pad_add_probe(
        captured, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *pad, GstPadProbeInfo *info, gpointer data) {
            static_cast<std::shared_ptr<std::atomic<qint64>> *>(data)->get()->store(g_get_monotonic_time());
            gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<std::atomic<qint64>>(at),
        [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<qint64>> *>(data); });
}

// 0 is not used by webrtcbin, and the mux takes G_MAXUINT for "pick one yourself".
guint newSsrc()
{
    guint ssrc = 0;
    while (ssrc == 0 || ssrc == G_MAXUINT)
        ssrc = g_random_int();
    return ssrc;
}

GstElement *makeElement(const char *factory, const char *name = nullptr)
{
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        throw MediaError(QStringLiteral("NotSupportedError: GStreamer element %1 is missing")
                             .arg(QLatin1String(factory))
                             .toStdString());
    return element;
}

} // namespace

QString GstPeerConnection::echoChannel() const
{
    // One per connection: the inter elements pair up by name process-wide.
    return QStringLiteral("olvex-echo-%1").arg(quintptr(this), 0, 16);
}

GstElement *GstPeerConnection::buildCapture()
{
    if (m_roomSeat)
        return m_roomSeat->buildMix();
    if (m_options.echo) {
        GstElement *echo = makeElement("interaudiosrc");
        g_object_set(echo, "channel", echoChannel().toUtf8().constData(), nullptr);
        return echo;
    }
    if (m_options.testToneHz > 0) {
        GstElement *tone = makeElement("audiotestsrc");
        g_object_set(tone, "is-live", TRUE, "freq", m_options.testToneHz, "volume", 0.3, "samplesperbuffer",
            960, nullptr);
        return tone;
    }
    GstElement *mic = makeElement("pulsesrc");
    // One device period per Opus frame: the default 10 ms woke the capture twice per frame, and
    // the encoder waits for the whole frame anyway.
    g_object_set(mic, "latency-time", devicePeriodUs, "buffer-time", deviceBufferUs, nullptr);
    // The server raises the period to the source's own latency, so a block-wise source comes in
    // periods of seconds. Slaving by skew then jumps whole periods ahead of the clock and drops
    // them; samples counted as they come stay one frame apart, and the clock sync below paces them.
    gst_util_set_object_arg(G_OBJECT(mic), "slave-method", "none");
    if (!m_devices.input.isEmpty())
        g_object_set(mic, "device", m_devices.input.toUtf8().constData(), nullptr);
    m_soundSource = mic;
    // Posted work never outlives this connection: the poster drops it once the owner is gone.
    m_captureWatch = std::make_unique<CaptureDeviceWatch>([poster = m_poster, this](const QString &device) {
        poster->post([this, device] { captureDeviceLeft(device); });
    });
    return mic;
}

void GstPeerConnection::build(int opusPt, int dtmfPt)
{
    ensureGstInitialised();
    if (m_options.echo || !m_options.conferenceRoom.isEmpty())
        ensureDemoElements();
    if (!m_options.conferenceRoom.isEmpty() && !(m_roomSeat = RoomSeat::take(m_options.conferenceRoom)))
        throw MediaError("OperationError: the conference room is full");
    m_pipeline = gst_pipeline_new(nullptr);
    trackPipeline(m_pipeline);
    WireMeter::attach(m_pipeline, m_wire);
    // Tones are timed by the pipeline clock and audio follows it. A capture device would offer
    // its own clock, which may run apart from real time (a sound-server source): tones then come
    // late and the mux drops every audio packet behind them. On the system clock the capture is
    // slaved to it, so tones and audio share one timeline whatever the source does.
    GstClock *systemClock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(m_pipeline), systemClock);
    gst_object_unref(systemClock);
    m_webrtc = makeElement("webrtcbin");
    g_object_set(m_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
        guint(m_options.jitterBufferLatency.count()), "ice-transport-policy",
        m_config.iceTransportPolicy == platform::IceTransportPolicy::Relay
            ? GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY
            : GST_WEBRTC_ICE_TRANSPORT_POLICY_ALL,
        nullptr);
    configureIce();

    GstElement *capture = buildCapture();
    // Opus codes 48 kHz, and a voice is mono: asking the source for just that leaves the converter
    // and resampler below idle (the sound server converts, if the device differs, as it must anyway).
    GstElement *captureFormat = makeElement("capsfilter");
    GstCapsPtr captureCaps(gst_caps_from_string("audio/x-raw,rate=48000,channels=1"));
    g_object_set(captureFormat, "caps", captureCaps.get(), nullptr);
    GstElement *convert = makeElement("audioconvert");
    GstElement *resample = makeElement("audioresample");
    m_microphone = makeElement("volume");
    applyMicrophone();
    GstElement *encoder = makeElement("opusenc");
    // Below 7 the encoder leaves out analyses that took a quarter of its time on sound, at the same
    // 64 kb/s. audio-type=voice was measured at two to three times the CPU: it moves a voice to
    // the SILK and hybrid modes.
    g_object_set(encoder, "complexity", encoderComplexity, nullptr);
    // Frames leave no earlier than their time: a block of seconds goes out at 50 frames a second. A
    // source that delivers in real time is never held (its frames come after their time).
    GstElement *pace = makeElement("clocksync");
    GstElement *payloader = makeElement("rtpopuspay");
    g_object_set(payloader, "pt", guint(opusPt), nullptr);
    m_dtmfSource = makeElement("rtpdtmfsrc");
    g_object_set(m_dtmfSource, "pt", guint(dtmfPt), "clock-rate", guint(48000), nullptr);
    GstElement *mux = makeElement("rtpdtmfmux");
    const guint ssrc = newSsrc();
    g_object_set(mux, "ssrc", ssrc, nullptr);
    // Keeps webrtcbin seeing Opus when telephone-event packets pass through the mux.
    GstElement *capsSetter = makeElement("capssetter");
    GstCapsPtr caps(gst_caps_from_string(opusCaps(opusPt).toUtf8().constData()));
    g_object_set(capsSetter, "caps", caps.get(), nullptr);
    GstElement *valve = makeElement("valve");
    m_sendGate = std::make_shared<SendGate>(valve);
    applyDirection(m_direction);

    gst_bin_add_many(GST_BIN(m_pipeline), m_webrtc, capture, captureFormat, convert, resample, m_microphone,
        encoder, pace, payloader, m_dtmfSource, mux, capsSetter, valve, nullptr);
    // The audio link first: it would otherwise take the priority pad, which is free until then.
    const bool audioLinked = gst_element_link_many(capture, captureFormat, convert, resample, m_microphone,
        encoder, pace, payloader, mux, capsSetter, valve, nullptr);
    GstObjectPtr<GstPad> dtmfSink(gst_element_request_pad_simple(mux, "priority_sink_%u"));
    GstObjectPtr<GstPad> dtmfOut(gst_element_get_static_pad(m_dtmfSource, "src"));
    GstObjectPtr<GstPad> webrtcSink(gst_element_request_pad_simple(m_webrtc, "sink_%u"));
    GstObjectPtr<GstPad> valveOut(gst_element_get_static_pad(valve, "src"));
    if (!audioLinked || gst_pad_link(dtmfOut.get(), dtmfSink.get()) != GST_PAD_LINK_OK
        || gst_pad_link(valveOut.get(), webrtcSink.get()) != GST_PAD_LINK_OK)
        throw MediaError("OperationError: cannot link the send pipeline");
    // What the gate drops is never numbered: a hold is a pause, not lost packets.
    numberInSendingOrder(valveOut.get());
    GstObjectPtr<GstPad> captured(gst_element_get_static_pad(capture, "src"));
    noteFirstCapture(captured.get(), m_firstCapturedAtUs);
    GstObjectPtr<GstPad> encoded(gst_element_get_static_pad(encoder, "src"));
    dropStartUpFrame(encoded.get());
    m_dtls->hold(webrtcSink.get());
    m_dtls->watchEncoder(m_pipeline);

    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(webrtcSink.get(), "transceiver", &transceiver, nullptr);
    // webrtcbin 1.22 names our SSRC in a description only once our first packet's caps reached
    // it, which is often after the answer is made. A far end's webrtcbin that was not told it
    // never ties its jitter buffer to our stream, and its stats then have no loss for us.
    GstCapsPtr preferred(gst_caps_copy(caps.get()));
    gst_caps_set_simple(preferred.get(), "ssrc", G_TYPE_UINT, ssrc, nullptr);
    g_object_set(transceiver, "codec-preferences", preferred.get(), nullptr);
    gst_object_unref(transceiver);

    connectSignals();
}

QCoro::Task<void> GstPeerConnection::started(int opusPt, int dtmfPt)
{
    if (m_pipeline)
        co_return;
    m_setUp.startedAtUs = g_get_monotonic_time();
    if (!callElementsLoaded()) {
        // Loading them (or waiting for the load already running) takes seconds on a new registry.
        Deferred<bool> loaded = tracked(Deferred<bool> {});
        QThreadPool::globalInstance()->start([poster = m_poster, loaded] {
            std::exception_ptr failure;
            try {
                loadCallElements();
            } catch (...) {
                failure = std::current_exception();
            }
            poster->post([loaded, failure] { failure ? loaded.reject(failure) : loaded.resolve(true); });
        });
        co_await loaded;
        ensureOpen();
    }
    build(opusPt, dtmfPt);
    m_setUp.builtAtUs = g_get_monotonic_time();
    setSendDtmfPt(std::nullopt);
    // Opening the capture device can wait on the sound server: not on the UI thread.
    Deferred<bool> running = tracked(Deferred<bool> {});
    GstElement *pipeline = GST_ELEMENT(gst_object_ref(m_pipeline));
    QThreadPool::globalInstance()->start([pipeline, poster = m_poster, running, gate = m_startGate] {
        GstStateChangeReturn result = GST_STATE_CHANGE_FAILURE;
        {
            QMutexLocker lock(&gate->mutex);
            if (!gate->closed)
                result = gst_element_set_state(pipeline, GST_STATE_PLAYING);
        }
        gst_object_unref(pipeline);
        poster->post([result, running] {
            if (result == GST_STATE_CHANGE_FAILURE)
                running.reject(std::make_exception_ptr(
                    MediaError("NotReadableError: the audio devices cannot be opened")));
            else
                running.resolve(true);
        });
    });
    co_await running;
    ensureOpen();
    m_setUp.capturingAtUs = g_get_monotonic_time();
    if (m_events.localStreamAdded)
        m_events.localStreamAdded(QStringLiteral("local-audio"));
}

} // namespace olvex::webrtc
