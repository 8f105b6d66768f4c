#include "gst_peer_connection.h"

#include "gst_ptr.h"
#include "media_log.h"
#include "sdp_text.h"

namespace olvex::webrtc {

using platform::MediaError;

// The connection's life: construction, its reports on the UI thread, direction, microphone and close.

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
    report.firstCapturedAtUs = *m_firstCapturedAtUs;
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

} // namespace olvex::webrtc
