#pragma once

#include <olvex/platform/plugin_registry.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace olvex::platform {

// A media failure. Texts follow the W3C error names where one applies
// ("InvalidStateError: ...", "InvalidCharacterError: ...", "NotReadableError: ..."),
// because callers decide on fallbacks by those names.
class MediaError : public PluginError {
public:
    using PluginError::PluginError;
    static MediaError invalidState(const QString &why)
    {
        return MediaError(("InvalidStateError: " + why).toStdString());
    }
};

// One entry of the ICE server list. Every URL of it is used, each with the entry's credentials.
struct IceServer {
    QStringList urls; // "stun:host:port", "turn:host:port?transport=udp", "turns:host:port?transport=tcp"
    QString username;
    QString credential;
};

enum class IceTransportPolicy { All, Relay };

struct PeerConnectionConfig {
    QList<IceServer> iceServers = {};
    IceTransportPolicy iceTransportPolicy = IceTransportPolicy::All;
    // Non-trickle: descriptions are handed out when gathering completes or this runs out.
    std::chrono::milliseconds iceGatheringTimeout { 500 };
};

// The direction of the audio stream as seen from this end.
enum class MediaDirection { SendRecv, SendOnly, RecvOnly, Inactive };

enum class PeerConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };

// What a peer connection reports, always on the UI thread. Handlers may close the
// connection from inside a report.
struct PeerConnectionEvents {
    std::function<void(PeerConnectionState)> connectionStateChanged = {};
    std::function<void(const QString &streamId)> localStreamAdded = {};
    std::function<void(const QString &streamId)> remoteStreamAdded = {};
    // The far end's media stopped arriving (none for a few seconds while the negotiated direction has it send
    // to us, the connection up) or arrives again. Flowing at first.
    std::function<void(bool flowing)> inboundMediaChanged = {};
    // One RFC 4733 tone received from the far end, as its character.
    std::function<void(const QString &tone)> dtmfReceived = {};
    // A failure of the running media (device lost, pipeline error); the call may go on silently.
    std::function<void(const QString &message)> mediaError = {};
    // The media must not go on and the call must end (the far end's DTLS certificate does not
    // match the fingerprint of its session description). Comes at most once.
    std::function<void(const QString &message)> failed = {};
};

// One audio call's WebRTC endpoint (audio only, bundle, rtcp-mux, DTLS-SRTP, Opus).
// Created, used and closed on the UI thread.
class PeerConnection {
public:
    virtual ~PeerConnection() = default;

    // Replaces the handlers; unset ones are skipped.
    virtual void setEvents(PeerConnectionEvents events) = 0;

    // SDP texts. A given direction is what this end wants from now on (a hold offers
    // SendOnly, a resume SendRecv); without one the last wish holds (SendRecv at first).
    // An answer gets the intersection of the wish with the mirror of the offered direction.
    virtual QCoro::Task<QString> createOffer(std::optional<MediaDirection> direction = std::nullopt) = 0;
    virtual QCoro::Task<QString> createAnswer(
        QString remoteOffer, std::optional<MediaDirection> direction = std::nullopt)
        = 0;
    virtual QCoro::Task<void> setRemoteDescription(QString remoteAnswer) = 0;

    // The negotiated direction of this end (SendRecv before any negotiation).
    virtual MediaDirection direction() const = 0;
    virtual PeerConnectionState connectionState() const = 0;

    // Muting sends silence: RTP keeps flowing so the far end and NATs see a live stream.
    virtual void setMicrophoneMuted(bool muted) = 0;
    virtual bool isMicrophoneMuted() const = 0;

    // RFC 4733 tones ("0"-"9", "*", "#", "A"-"D"; "," pauses 2 s). Throws MediaError with
    // "InvalidStateError" when the connection cannot carry tones now (not connected, not
    // sending, or the far end did not accept telephone-event), "InvalidCharacterError"
    // for an unknown tone. Tones given while others play are sent after them, in order.
    virtual void insertDtmf(const QString &tones, int durationMs = 100, int gapMs = 70) = 0;

    // W3C-shaped reports: each map has "type", "id", "timestamp" and the camelCase fields
    // ("inbound-rtp": packetsReceived, packetsLost, jitter [s], bytesReceived, kind "audio"; ...).
    virtual QCoro::Task<QList<QVariantMap>> getStats() = 0;

    // Releases everything (pipeline, threads, sockets). Idempotent; pending operations fail.
    virtual void close() = 0;
};

struct MediaDeviceInfo {
    QString deviceId; // stable across runs
    QString kind; // "audioinput" or "audiooutput"
    QString label; // may be empty
    bool operator==(const MediaDeviceInfo &) const = default;
};

// A running capture of an input device (the microphone test). Stopping releases the device.
class MediaStream {
public:
    virtual ~MediaStream() = default;
    virtual QString id() const = 0;
    // The loudest sample of the audio captured lately, 0 (silence) to 1 (full scale).
    virtual double level() const = 0;
    virtual void stop() = 0;
};

// The WebRTC media stack: peer connections, capture, devices and the audio route.
class WebRtcMedia : public Plugin {
public:
    static constexpr const char *pluginName = "webrtc_media";

    // Gets ready for a first call in the background (media stack loaded, what a call's pipeline is
    // made of warmed up; no device opened). Returns at once; calls work without it, only slower.
    virtual void prepare() { }

    virtual std::shared_ptr<PeerConnection> createPeerConnection(const PeerConnectionConfig &config) = 0;

    // Opens a capture of the input device (an empty id is the system default). Throws
    // MediaError ("NotReadableError") when the device cannot be opened.
    virtual QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(QString inputDeviceId = {}) = 0;

    // Audio inputs and outputs in the order the system lists them.
    virtual QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() = 0;

    // The devices used by peer connections created from now on; empty means the system default.
    virtual void setInputDevice(const QString &deviceId) = 0;
    virtual void setOutputDevice(const QString &deviceId) = 0;
    virtual QString inputDevice() const = 0;
    virtual QString outputDevice() const = 0;

    // Throws MediaError when the route cannot be switched.
    virtual void setSpeakerphoneOn(bool on) = 0;
    virtual bool isSpeakerphoneOn() const = 0;
};

} // namespace olvex::platform
