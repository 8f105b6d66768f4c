#include "gst_peer_connection.h"

#include "dtmf_tones.h"
#include "gst_ptr.h"
#include "receive_branch.h"

namespace olvex::webrtc {

// What webrtcbin and the pipeline report on their own threads, posted to the UI thread.

namespace {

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

} // namespace

void GstPeerConnection::connectSignals()
{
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

} // namespace olvex::webrtc
