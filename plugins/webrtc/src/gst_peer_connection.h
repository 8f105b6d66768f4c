#pragma once

#include "capture_device_watch.h"
#include "conference_room.h"
#include "deferred.h"
#include "dtls_guard.h"
#include "ice_agent.h"
#include "playout_meter.h"
#include "send_gate.h"
#include "ui_poster.h"
#include "usable_candidates.h"
#include "wire_meter.h"

#include <olvex/webrtc/gst_webrtc_media.h>

#include <QMutex>
#include <QObject>
#include <QTimer>

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace olvex::webrtc {

using platform::MediaDirection;
using platform::PeerConnectionState;

// One call's webrtcbin pipeline: capture -> opus -> DTMF mux -> send gate -> numbering -> webrtcbin, and
// every pad webrtcbin adds -> decoder -> playout. Lives on the UI thread; GStreamer's
// threads reach it only through the poster. Its parts: gst_peer_connection_pipeline (building and
// starting), _signals (webrtcbin's reports), _negotiation, _ice, _dtmf, _stats.
class GstPeerConnection final : public QObject,
                                public platform::PeerConnection,
                                public std::enable_shared_from_this<GstPeerConnection> {
public:
    struct Devices {
        QString input;
        QString output;
    };

    GstPeerConnection(platform::PeerConnectionConfig config, GstWebRtcMediaOptions options, Devices devices);
    ~GstPeerConnection() override;

    void setEvents(platform::PeerConnectionEvents events) override;
    QCoro::Task<QString> createOffer(std::optional<MediaDirection> direction) override;
    QCoro::Task<QString> createAnswer(QString remoteOffer, std::optional<MediaDirection> direction) override;
    QCoro::Task<void> setRemoteDescription(QString remoteAnswer) override;
    MediaDirection direction() const override { return m_direction; }
    PeerConnectionState connectionState() const override { return m_state; }
    void setMicrophoneMuted(bool muted) override;
    bool isMicrophoneMuted() const override { return m_muted; }
    void insertDtmf(const QString &tones, int durationMs, int gapMs) override;
    QCoro::Task<QList<QVariantMap>> getStats() override;
    void close() override;

    PlayoutReport playout(double toneHz) const { return m_meter->report(toneHz); }
    WireReport wire() const { return m_wire->report(); }
    SetUpReport setUp() const;

    // Reports of GStreamer's threads, delivered on the UI thread.
    void remoteStreamArrived(const QString &streamId);
    void gatheringStateChanged(bool complete);
    void candidateGathered(const QString &candidate);
    void connectionStateArrived(PeerConnectionState state);
    void mediaFailed(const QString &message);
    void mediaRefused(const QString &message);
    void dtmfArrived(const QString &tone);
    void checkInboundMedia();
    void captureDeviceLeft(const QString &device);

private:
    using Reply = std::shared_ptr<GstStructure>;

    // A negotiation step at a time; a second one while one runs is an InvalidStateError.
    class NegotiationGuard;

    void build(int opusPt, int dtmfPt);
    // Ties webrtcbin's signals and the bus to this connection, through the poster.
    void connectSignals();
    void configureIce();
    GstElement *buildCapture();
    QString echoChannel() const;
    QCoro::Task<void> started(int opusPt, int dtmfPt);
    Deferred<Reply> promised(const std::function<void(GstPromise *)> &request);
    QCoro::Task<void> setDescription(const char *signal, GstWebRTCSDPType type, QString sdp);
    // Asks webrtcbin for an offer or answer and sets it as the local description, with
    // telephone-event added so that webrtcbin knows the payload type of received tones.
    QCoro::Task<void> createLocalDescription(
        const char *signal, const char *field, GstWebRTCSDPType type, std::optional<int> dtmfPt);
    // The local description with its gathered candidates, ready for the wire but for the direction.
    QString wireDescription(std::optional<int> dtmfPt);
    QCoro::Task<void> gatheringComplete();
    QString localDescription() const;
    void applyDirection(MediaDirection direction);
    void applyMicrophone();
    void setSendDtmfPt(std::optional<int> pt);
    void ensureOpen() const;
    template <class T> Deferred<T> tracked(Deferred<T> deferred);

    void playNextTone();
    void sendDtmfEvent(int code, bool start);

    platform::PeerConnectionConfig m_config;
    GstWebRtcMediaOptions m_options;
    Devices m_devices;
    UiPosterPtr m_poster;
    std::shared_ptr<PlayoutMeter> m_meter;
    std::shared_ptr<DtlsGuard> m_dtls;
    std::shared_ptr<WireMeter> m_wire = std::make_shared<WireMeter>();
    SetUpReport m_setUp;
    std::shared_ptr<IceCheckTimes> m_iceChecks = std::make_shared<IceCheckTimes>();
    // Written once by the capture's streaming thread.
    std::shared_ptr<std::atomic<qint64>> m_firstCapturedAtUs = std::make_shared<std::atomic<qint64>>(-1);
    platform::PeerConnectionEvents m_events;

    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    GstElement *m_microphone = nullptr;
    // The sound-server source, watched for its device leaving; none for a tone or an echo.
    GstElement *m_soundSource = nullptr;
    std::unique_ptr<CaptureDeviceWatch> m_captureWatch;
    std::unique_ptr<RoomSeat> m_roomSeat;
    std::shared_ptr<SendGate> m_sendGate;
    GstElement *m_dtmfSource = nullptr;

    PeerConnectionState m_state = PeerConnectionState::New;
    // While connected: whether the far end's RTP still arrives when it is due, checked every second.
    QTimer m_inboundWatch;
    qint64 m_inboundDueSinceUs = -1;
    bool m_inboundFlowing = true;
    MediaDirection m_direction = MediaDirection::SendRecv;
    MediaDirection m_wantedDirection = MediaDirection::SendRecv;
    std::optional<int> m_sendDtmfPt;
    bool m_muted = false;
    bool m_holding = false;
    bool m_negotiating = false;
    bool m_closed = false;
    bool m_gatheringComplete = false;
    UsableCandidates m_candidates;
    std::optional<Deferred<bool>> m_gatheringWaiter;
    bool m_waitingForRelay = false; // past the gathering limit, for the relay candidate only

    // Orders the start on the thread pool against close(): a closed pipeline never starts.
    struct StartGate {
        QMutex mutex;
        bool closed = false;
    };
    std::shared_ptr<StartGate> m_startGate = std::make_shared<StartGate>();

    struct Pending {
        std::function<bool()> isDone;
        std::function<void(std::exception_ptr)> reject;
    };
    std::vector<Pending> m_pending;

    QString m_tones;
    int m_toneDurationMs = 100;
    int m_toneGapMs = 70;
    QTimer m_toneTimer;
    std::function<void()> m_afterToneStep;
};

template <class T> Deferred<T> GstPeerConnection::tracked(Deferred<T> deferred)
{
    std::erase_if(m_pending, [](const Pending &p) { return p.isDone(); });
    m_pending.push_back({ [deferred] { return deferred.isDone(); },
        [deferred](std::exception_ptr e) { deferred.reject(std::move(e)); } });
    return deferred;
}

} // namespace olvex::webrtc
