#include "gst_peer_connection.h"

#include "dtmf_tones.h"
#include "gst_ptr.h"
#include "gst_structure_map.h"
#include "ice_agent.h"
#include "ice_urls.h"
#include "live_pipelines.h"
#include "media_log.h"
#include "receive_branch.h"
#include "sdp_text.h"
#include "send_sequence.h"
#include "w3c_stats.h"

#include <QThreadPool>
#include <QUrl>

#include <gst/sdp/sdp.h>

#include <algorithm>

namespace olvex::webrtc {

using platform::MediaError;

namespace {

constexpr int defaultOpusPt = 111;
constexpr int defaultDtmfPt = 101;
constexpr int commaPauseMs = 2000;
constexpr std::chrono::milliseconds stunGatheringLimit { 140 };
// Opus sends a frame at least every 400 ms even in silence (DTX): this much without one is a stopped stream.
constexpr std::chrono::milliseconds inboundSilenceLimit { 3000 };
// With a TURN server configured and its relay candidate not in at the gathering limit, a
// description waits for it up to this long in all: two ends that reach each other only through
// relays cannot connect without it. A far relay answers the allocation in two round trips (the
// first request is challenged), 0.8 s at 380 ms; this leaves room for round trips of about a
// second and one lost request sent again. Without TURN nothing waits longer.
constexpr std::chrono::milliseconds relayGatheringLimit { 3000 };
constexpr gint64 devicePeriodUs = 20000;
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

PeerConnectionState stateOf(GstWebRTCPeerConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return PeerConnectionState::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerConnectionState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerConnectionState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return PeerConnectionState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerConnectionState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return PeerConnectionState::Closed;
    }
    return PeerConnectionState::Failed;
}

// Context of the callbacks webrtcbin and the pipeline make on their own threads.
// The owner is touched only inside posted work, which Qt drops once the owner is gone.
struct StreamingContext {
    UiPosterPtr poster;
    GstPeerConnection *owner;
    std::shared_ptr<PlayoutMeter> meter;
    std::shared_ptr<WireMeter> wire;
    std::shared_ptr<SendGate> sendGate;
    Playout playout;
    std::shared_ptr<DtlsGuard> dtls;

    void toOwner(std::function<void(GstPeerConnection &)> work) const
    {
        poster->post([owner = owner, work = std::move(work)] { work(*owner); });
    }
};

void freeContext(gpointer data, GClosure *)
{
    delete static_cast<StreamingContext *>(data);
}

void onPadAdded(GstElement *webrtc, GstPad *pad, gpointer data)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    const auto *ctx = static_cast<StreamingContext *>(data);
    GstCapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    const GstStructure *s
        = caps && !gst_caps_is_empty(caps.get()) ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    const QString encoding
        = s ? QString::fromLatin1(gst_structure_get_string(s, "encoding-name")).toUpper() : QString();

    GstElement *decoder = makeReceiveBranch(encoding, ctx->playout, ctx->meter);
    if (!decoder)
        return;
    ctx->dtls->hold(pad);
    GstObjectPtr<GstElement> pipeline(GST_ELEMENT(gst_element_get_parent(webrtc)));
    gst_bin_add(GST_BIN(pipeline.get()), decoder);
    GstObjectPtr<GstPad> sink(gst_element_get_static_pad(decoder, "sink"));
    gst_pad_link(pad, sink.get());
    gst_element_sync_state_with_parent(decoder);

    if (encoding == QLatin1String("OPUS")) {
        const QString id = QString::fromUtf8(GST_PAD_NAME(pad));
        ctx->toOwner([id](GstPeerConnection &owner) { owner.remoteStreamArrived(id); });
    }
}

void onGatheringState(GstElement *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCICEGatheringState state;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    const bool complete = state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE;
    static_cast<StreamingContext *>(data)->toOwner(
        [complete](GstPeerConnection &owner) { owner.gatheringStateChanged(complete); });
}

void onIceCandidate(GstElement *, guint, gchar *candidate, gpointer data)
{
    const QString line = QString::fromUtf8(candidate);
    static_cast<StreamingContext *>(data)->toOwner(
        [line](GstPeerConnection &owner) { owner.candidateGathered(line); });
}

void onConnectionStateNotify(GstElement *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState state;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    const PeerConnectionState mapped = stateOf(state);
    const auto *ctx = static_cast<StreamingContext *>(data);
    if (mapped == PeerConnectionState::Connected)
        ctx->wire->connected();
    ctx->toOwner([mapped](GstPeerConnection &owner) { owner.connectionStateArrived(mapped); });
}

GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    const auto *ctx = static_cast<StreamingContext *>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = QString::fromUtf8(error->message);
        g_error_free(error);
        ctx->toOwner([text](GstPeerConnection &owner) { owner.mediaFailed(text); });
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT
        && gst_message_has_name(message, "dtmf-event")) {
        int number = -1;
        gst_structure_get_int(gst_message_get_structure(message), "number", &number);
        const QString tone = dtmfTone(number);
        if (!tone.isEmpty())
            ctx->toOwner([tone](GstPeerConnection &owner) { owner.dtmfArrived(tone); });
    }
    // Nothing else reads this bus; dropping keeps messages from piling up. A dropped
    // message is ours to release.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void freeBusContext(gpointer data)
{
    delete static_cast<StreamingContext *>(data);
}

struct PromiseContext {
    UiPosterPtr poster;
    Deferred<std::shared_ptr<GstStructure>> reply;
};

void onPromiseChanged(GstPromise *promise, gpointer data)
{
    const auto *ctx = static_cast<PromiseContext *>(data);
    std::shared_ptr<GstStructure> reply;
    QString error;
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        error = QStringLiteral("OperationError: webrtcbin dropped the request");
    } else if (const GstStructure *s = gst_promise_get_reply(promise)) {
        GError *gerror = nullptr;
        if (gst_structure_get(s, "error", G_TYPE_ERROR, &gerror, nullptr)) {
            error = QStringLiteral("OperationError: ") + QString::fromUtf8(gerror->message);
            g_error_free(gerror);
        } else {
            reply.reset(gst_structure_copy(s), gst_structure_free);
        }
    }
    auto deferred = ctx->reply;
    ctx->poster->post([deferred, reply, error] {
        if (error.isEmpty())
            deferred.resolve(reply);
        else
            deferred.reject(std::make_exception_ptr(MediaError(error.toStdString())));
    });
}

void freePromiseContext(gpointer data)
{
    delete static_cast<PromiseContext *>(data);
}

} // namespace

class GstPeerConnection::NegotiationGuard {
public:
    explicit NegotiationGuard(GstPeerConnection &pc)
        : m_pc(pc)
    {
        pc.ensureOpen();
        if (pc.m_negotiating)
            throw MediaError::invalidState(QStringLiteral("another negotiation is running"));
        pc.m_negotiating = true;
    }
    ~NegotiationGuard() { m_pc.m_negotiating = false; }

private:
    GstPeerConnection &m_pc;
};

GstPeerConnection::GstPeerConnection(
    platform::PeerConnectionConfig config, GstWebRtcMediaOptions options, Devices devices)
    : m_config(std::move(config))
    , m_options(options)
    , m_devices(std::move(devices))
    , m_poster(std::make_shared<UiPoster>(this))
    , m_meter(std::make_shared<PlayoutMeter>())
    , m_dtls(std::make_shared<DtlsGuard>(m_poster, [this](const QString &why) { mediaRefused(why); }))
{
    m_toneTimer.setSingleShot(true);
    connect(&m_toneTimer, &QTimer::timeout, this, [this] {
        if (auto step = std::exchange(m_afterToneStep, {}))
            step();
    });
    m_inboundWatch.setInterval(std::chrono::seconds(1));
    connect(&m_inboundWatch, &QTimer::timeout, this, &GstPeerConnection::checkInboundMedia);
}

GstPeerConnection::~GstPeerConnection()
{
    close();
}

SetUpReport GstPeerConnection::setUp() const
{
    SetUpReport report = m_setUp;
    report.iceCheckingAtUs = m_iceChecks->checkingAtUs;
    report.iceSelectedAtUs = m_iceChecks->selectedAtUs;
    return report;
}

void GstPeerConnection::setEvents(platform::PeerConnectionEvents events)
{
    m_events = std::move(events);
}

void GstPeerConnection::ensureOpen() const
{
    if (m_closed)
        throw MediaError::invalidState(QStringLiteral("the connection is closed"));
}

template <class T> Deferred<T> GstPeerConnection::tracked(Deferred<T> deferred)
{
    std::erase_if(m_pending, [](const Pending &p) { return p.isDone(); });
    m_pending.push_back({ [deferred] { return deferred.isDone(); },
        [deferred](std::exception_ptr e) { deferred.reject(std::move(e)); } });
    return deferred;
}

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

    const auto context = [this] {
        return new StreamingContext { m_poster, this, m_meter, m_wire, m_sendGate,
            { m_options.playoutToDevice, m_devices.output, m_options.echo ? echoChannel() : QString(),
                m_roomSeat ? m_roomSeat->outgoingChannels() : QStringList() },
            m_dtls };
    };
    g_signal_connect_data(
        m_webrtc, "pad-added", G_CALLBACK(onPadAdded), context(), freeContext, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "notify::ice-gathering-state", G_CALLBACK(onGatheringState), context(),
        freeContext, GConnectFlags(0));
    g_signal_connect_data(
        m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), context(), freeContext, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "notify::connection-state", G_CALLBACK(onConnectionStateNotify),
        context(), freeContext, GConnectFlags(0));
    GstObjectPtr<GstBus> bus(gst_element_get_bus(m_pipeline));
    gst_bus_set_sync_handler(bus.get(), onBusMessage, context(), freeBusContext);
}

void GstPeerConnection::configureIce()
{
    const WebrtcbinIceServers servers = webrtcbinIceServers(m_config.iceServers);
    if (!servers.stunServer.isEmpty())
        g_object_set(m_webrtc, "stun-server", servers.stunServer.toUtf8().constData(), nullptr);
    for (const QString &url : servers.turnServers) {
        gboolean added = FALSE;
        g_signal_emit_by_name(m_webrtc, "add-turn-server", url.toUtf8().constData(), &added);
        if (!added)
            qCWarning(lcMedia) << "TURN server not accepted"; // the URL holds credentials: not logged
    }
    QList<QHostAddress> hosts = hostCandidateAddresses(m_options.loopbackOnly);
    // A TURN server on 127.0.0.1 (the local stack's) never answers libnice's allocations from the
    // other interfaces' addresses (they time out after 2 s): it is reached from loopback.
    const bool loopbackRelay = std::any_of(servers.turnServers.cbegin(), servers.turnServers.cend(),
        [](const QString &url) { return QHostAddress(QUrl(url).host()).isLoopback(); });
    if (loopbackRelay && !hosts.isEmpty() && !hosts.contains(QHostAddress(QHostAddress::LocalHost)))
        hosts.append(QHostAddress(QHostAddress::LocalHost));
    configureIceAgent(m_webrtc, hosts);
    watchIceChecks(m_webrtc, m_iceChecks);
    m_candidates = UsableCandidates(
        UsableCandidates::wantedFor(hosts, m_config.iceServers, m_config.iceTransportPolicy));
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

Deferred<GstPeerConnection::Reply> GstPeerConnection::promised(
    const std::function<void(GstPromise *)> &request)
{
    Deferred<Reply> reply = tracked(Deferred<Reply> {});
    GstPromise *promise = gst_promise_new_with_change_func(
        onPromiseChanged, new PromiseContext { m_poster, reply }, freePromiseContext);
    request(promise);
    gst_promise_unref(promise);
    return reply;
}

QCoro::Task<void> GstPeerConnection::setDescription(const char *signal, GstWebRTCSDPType type, QString sdp)
{
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(
            reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), message)
        != GST_SDP_OK) {
        gst_sdp_message_free(message);
        throw MediaError("SyntaxError: the session description cannot be parsed");
    }
    GstWebRTCSessionDescription *description = gst_webrtc_session_description_new(type, message);
    auto done = promised([&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, signal, description, p); });
    gst_webrtc_session_description_free(description);
    co_await done;
    ensureOpen();
    m_dtls->watchTransports(m_webrtc);
}

QCoro::Task<void> GstPeerConnection::gatheringComplete()
{
    if (m_gatheringComplete || m_candidates.complete())
        co_return;
    Deferred<bool> gathered = tracked(Deferred<bool> {});
    m_gatheringWaiter = gathered;
    // No trickle towards SIP: what is gathered when the time is up goes out, unless all that can be
    // used came in before. A STUN server answers within a round trip, so one that is dead may not
    // hold every call up for the whole time-out; a TURN allocation takes longer and keeps it.
    const bool relayed = !webrtcbinIceServers(m_config.iceServers).turnServers.isEmpty();
    const auto limit
        = relayed ? m_config.iceGatheringTimeout : std::min(m_config.iceGatheringTimeout, stunGatheringLimit);
    QTimer::singleShot(limit, this, [this, gathered] {
        if (gathered.isDone())
            return;
        if (m_candidates.awaitsRelay())
            m_waitingForRelay = true;
        else
            gathered.resolve(false);
    });
    if (relayed)
        QTimer::singleShot(
            std::max(limit, relayGatheringLimit), this, [gathered] { gathered.resolve(false); });
    co_await gathered;
    m_gatheringWaiter.reset();
    m_waitingForRelay = false;
    ensureOpen();
}

QString GstPeerConnection::localDescription() const
{
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(m_webrtc, "local-description", &description, nullptr);
    if (!description)
        return {};
    gchar *text = gst_sdp_message_as_text(description->sdp);
    QString sdp = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(description);
    return sdp;
}

void GstPeerConnection::applyDirection(MediaDirection direction)
{
    // The far end takes a moment to send again after a hold.
    if (direction == MediaDirection::SendRecv && m_direction != MediaDirection::SendRecv)
        m_inboundDueSinceUs = g_get_monotonic_time();
    m_direction = direction;
    // Our hold (a wish not to receive) sends silence, not the room, until the far end takes the resume.
    m_holding = !receives(m_wantedDirection);
    applyMicrophone();
    // webrtcbin 1.22 cannot change a negotiated direction: it stays sendrecv and the
    // valve keeps us quiet while the wire direction forbids sending.
    if (m_sendGate)
        m_sendGate->setDirectionSends(sends(direction));
}

void GstPeerConnection::setSendDtmfPt(std::optional<int> pt)
{
    m_sendDtmfPt = pt;
    if (pt && m_dtmfSource)
        g_object_set(m_dtmfSource, "pt", guint(*pt), nullptr);
}

QCoro::Task<void> GstPeerConnection::createLocalDescription(
    const char *signal, const char *field, GstWebRTCSDPType type, std::optional<int> dtmfPt)
{
    // g++ 12 destroys temporaries of a co_await expression twice: keep them out of it.
    const Deferred<Reply> request
        = promised([&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, signal, nullptr, p); });
    const Reply reply = co_await request;
    ensureOpen();
    GstWebRTCSessionDescription *description = nullptr;
    if (!reply
        || !gst_structure_get(reply.get(), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr))
        throw MediaError(
            QStringLiteral("OperationError: webrtcbin made no %1").arg(QLatin1String(field)).toStdString());
    gchar *text = gst_sdp_message_as_text(description->sdp);
    SdpText sdp(QString::fromUtf8(text));
    g_free(text);
    gst_webrtc_session_description_free(description);
    if (dtmfPt)
        sdp.addTelephoneEvent(*dtmfPt);
    const QString local = sdp.toString();
    co_await setDescription("set-local-description", type, local);
    co_await gatheringComplete();
}

QString GstPeerConnection::wireDescription(std::optional<int> dtmfPt)
{
    if (m_setUp.describedAtUs < 0)
        m_setUp.describedAtUs = g_get_monotonic_time();
    SdpText sdp(localDescription());
    sdp.removeTrickleOption();
    if (dtmfPt)
        sdp.addTelephoneEvent(*dtmfPt);
    return sdp.toString();
}

QCoro::Task<QString> GstPeerConnection::createOffer(std::optional<MediaDirection> direction)
{
    auto self = shared_from_this();
    NegotiationGuard guard(*this);
    co_await started(defaultOpusPt, defaultDtmfPt);
    const int dtmfPt = m_sendDtmfPt.value_or(defaultDtmfPt);
    co_await createLocalDescription("create-offer", "offer", GST_WEBRTC_SDP_TYPE_OFFER, dtmfPt);
    if (direction)
        m_wantedDirection = *direction;
    SdpText sdp(wireDescription(dtmfPt));
    sdp.setDirection(m_wantedDirection);
    co_return sdp.toString();
}

QCoro::Task<QString> GstPeerConnection::createAnswer(
    QString remoteOffer, std::optional<MediaDirection> direction)
{
    auto self = shared_from_this();
    NegotiationGuard guard(*this);
    SdpText offer(remoteOffer);
    const std::optional<int> opusPt = offer.payloadType(QStringLiteral("opus"), 48000);
    if (!offer.hasAudio() || !opusPt)
        throw MediaError("NotSupportedError: the offer has no Opus audio");
    const std::optional<int> dtmfPt = offer.payloadType(QStringLiteral("telephone-event"), 48000);
    co_await started(*opusPt, dtmfPt.value_or(defaultDtmfPt));

    const MediaDirection remoteDirection = offer.direction();
    offer.setDirection(MediaDirection::SendRecv);
    const QString remote = offer.toString();
    m_dtls->expect(remote);
    co_await setDescription("set-remote-description", GST_WEBRTC_SDP_TYPE_OFFER, remote);
    co_await createLocalDescription("create-answer", "answer", GST_WEBRTC_SDP_TYPE_ANSWER, dtmfPt);
    if (direction)
        m_wantedDirection = *direction;
    applyDirection(intersected(m_wantedDirection, mirrored(remoteDirection)));
    setSendDtmfPt(dtmfPt);
    SdpText sdp(wireDescription(dtmfPt));
    sdp.setDirection(m_direction);
    co_return sdp.toString();
}

QCoro::Task<void> GstPeerConnection::setRemoteDescription(QString remoteAnswer)
{
    auto self = shared_from_this();
    NegotiationGuard guard(*this);
    if (!m_pipeline)
        throw MediaError::invalidState(QStringLiteral("no offer was made"));
    SdpText answer(remoteAnswer);
    const MediaDirection remoteDirection = answer.direction();
    const std::optional<int> dtmfPt = answer.payloadType(QStringLiteral("telephone-event"), 48000);
    answer.setDirection(MediaDirection::SendRecv);
    const QString remote = answer.toString();
    m_dtls->expect(remote);
    co_await setDescription("set-remote-description", GST_WEBRTC_SDP_TYPE_ANSWER, remote);
    applyDirection(intersected(m_wantedDirection, mirrored(remoteDirection)));
    setSendDtmfPt(dtmfPt);
}

void GstPeerConnection::setMicrophoneMuted(bool muted)
{
    m_muted = muted;
    applyMicrophone();
}

void GstPeerConnection::applyMicrophone()
{
    if (m_microphone)
        g_object_set(m_microphone, "mute", m_muted || m_holding, nullptr);
}

void GstPeerConnection::insertDtmf(const QString &tones, int durationMs, int gapMs)
{
    ensureOpen();
    if (m_state != PeerConnectionState::Connected)
        throw MediaError::invalidState(QStringLiteral("the connection is not established"));
    if (!sends(m_direction))
        throw MediaError::invalidState(QStringLiteral("the connection does not send audio"));
    if (!m_sendDtmfPt)
        throw MediaError::invalidState(QStringLiteral("the far end did not accept telephone-event"));
    for (QChar tone : tones) {
        if (tone != QLatin1Char(',') && !dtmfEventCode(tone))
            throw MediaError(
                QStringLiteral("InvalidCharacterError: \"%1\" is not a DTMF tone").arg(tone).toStdString());
    }
    // Limits of the W3C tone sender.
    m_toneDurationMs = std::clamp(durationMs, 40, 6000);
    m_toneGapMs = std::max(gapMs, 30);
    const bool idle = m_tones.isEmpty() && !m_toneTimer.isActive();
    // Keys pressed while a tone plays queue after it: replacing the rest would drop digits.
    m_tones += tones;
    if (idle)
        playNextTone();
}

void GstPeerConnection::playNextTone()
{
    if (m_tones.isEmpty() || m_closed)
        return;
    const QChar tone = m_tones.front();
    m_tones.remove(0, 1);
    if (tone == QLatin1Char(',')) {
        m_afterToneStep = [this] { playNextTone(); };
        m_toneTimer.start(commaPauseMs);
        return;
    }
    const int code = *dtmfEventCode(tone);
    sendDtmfEvent(code, true);
    m_afterToneStep = [this, code] {
        sendDtmfEvent(code, false);
        m_afterToneStep = [this] { playNextTone(); };
        m_toneTimer.start(m_toneGapMs);
    };
    m_toneTimer.start(m_toneDurationMs);
}

void GstPeerConnection::sendDtmfEvent(int code, bool start)
{
    if (!m_dtmfSource)
        return;
    GstStructure *s = gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "number", G_TYPE_INT, code,
        "volume", G_TYPE_INT, 25, "start", G_TYPE_BOOLEAN, start, nullptr);
    // rtpdtmfsrc takes the event only on its src pad, as an upstream event.
    GstObjectPtr<GstPad> src(gst_element_get_static_pad(m_dtmfSource, "src"));
    gst_pad_send_event(src.get(), gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, s));
}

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

void GstPeerConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_toneTimer.stop();
    m_afterToneStep = {};
    m_poster->detach();
    if (m_pipeline) {
        QMutexLocker lock(&m_startGate->mutex);
        m_startGate->closed = true;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        GstObjectPtr<GstBus> bus(gst_element_get_bus(m_pipeline));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        gst_object_unref(m_pipeline);
        m_pipeline = m_webrtc = m_microphone = m_dtmfSource = m_soundSource = nullptr;
        m_captureWatch.reset();
        m_sendGate.reset();
        m_roomSeat.reset();
    }
    m_state = PeerConnectionState::Closed;
    m_inboundWatch.stop();
    // Waiting operations fail after this call returns, not inside it.
    if (!m_pending.empty()) {
        QMetaObject::invokeMethod(
            this,
            [pending = std::exchange(m_pending, {})] {
                for (const Pending &p : pending)
                    p.reject(std::make_exception_ptr(
                        MediaError::invalidState(QStringLiteral("the connection is closed"))));
            },
            Qt::QueuedConnection);
    }
}

void GstPeerConnection::captureDeviceLeft(const QString &device)
{
    // Without a chosen device the capture follows the default one, which may be the one that left.
    if (m_closed || !m_soundSource || (!m_devices.input.isEmpty() && device != m_devices.input))
        return;
    qCInfo(lcMedia) << "the capture device left; the call goes on with the default one";
    m_devices.input.clear();
    gst_element_set_state(m_soundSource, GST_STATE_NULL);
    g_object_set(m_soundSource, "device", nullptr, nullptr);
    gst_element_sync_state_with_parent(m_soundSource);
}

void GstPeerConnection::remoteStreamArrived(const QString &streamId)
{
    if (m_events.remoteStreamAdded)
        m_events.remoteStreamAdded(streamId);
}

void GstPeerConnection::gatheringStateChanged(bool complete)
{
    m_gatheringComplete = complete;
    if (complete && m_gatheringWaiter)
        m_gatheringWaiter->resolve(true);
}

void GstPeerConnection::candidateGathered(const QString &candidate)
{
    m_candidates.add(candidate);
    if (m_gatheringWaiter && (m_candidates.complete() || (m_waitingForRelay && !m_candidates.awaitsRelay())))
        m_gatheringWaiter->resolve(true);
}

void GstPeerConnection::connectionStateArrived(PeerConnectionState state)
{
    if (m_closed || state == m_state)
        return;
    m_state = state;
    if (state == PeerConnectionState::Connected) {
        m_inboundDueSinceUs = g_get_monotonic_time();
        m_inboundWatch.start();
    } else {
        m_inboundWatch.stop();
    }
    if (m_events.connectionStateChanged)
        m_events.connectionStateChanged(state);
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

void GstPeerConnection::mediaFailed(const QString &message)
{
    qCWarning(lcMedia) << "media failure:" << message;
    if (m_events.mediaError)
        m_events.mediaError(message);
}

void GstPeerConnection::mediaRefused(const QString &message)
{
    if (!m_closed && m_events.failed)
        m_events.failed(message);
}

void GstPeerConnection::dtmfArrived(const QString &tone)
{
    // Queued behind a digit still being played back, so quick presses are all answered.
    if (m_options.readBackDtmf) {
        try {
            insertDtmf(m_tones + tone, 120, 60);
        } catch (const MediaError &e) {
            qCWarning(lcMedia) << "cannot play back a digit:" << e.what();
        }
    }
    if (m_events.dtmfReceived)
        m_events.dtmfReceived(tone);
}

} // namespace olvex::webrtc
