#pragma once

#include <olvex/platform/webrtc_media.h>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>

namespace olvex::webrtc {

struct GstWebRtcMediaOptions {
    // Gather ICE candidates on 127.0.0.1 only (libnice skips "lo" otherwise). For tests.
    bool loopbackOnly = false;
    // Above 0: capture a sine of this frequency instead of the input device. For tests.
    double testToneHz = 0;
    // False: decoded audio goes nowhere instead of the output device. For tests.
    bool playoutToDevice = true;
    std::chrono::milliseconds jitterBufferLatency { 50 };
    // True: sends the far end's decoded audio back to it half a second later instead of capturing
    // (an echo test). For the demo far end.
    bool echo = false;
    // True: answers each received RFC 4733 digit with the same digit sent back. For the demo far end.
    bool readBackDtmf = false;
    // Not empty: each connection takes a seat in the conference room of this name, sends the mix
    // of the other seats' audio instead of capturing, and its decoded audio goes to them; with
    // every seat taken a connection cannot start. For the demo far end.
    QString conferenceRoom {};
};

inline constexpr int conferenceRoomSeats = 4;

// Set to 1 when the media is created, every call goes through a TURN relay (no host or reflexive
// candidates): to try the relay on one machine.
inline constexpr const char *relayOnlyVariable = "OLVEX_ICE_RELAY_ONLY";

// The GStreamer webrtcbin implementation of the media interface. Creating it costs nothing:
// GStreamer starts on first use, or in the background from prepare() (which also makes the
// DTLS certificate and loads the call's elements, so the first call does not wait for them).
std::shared_ptr<platform::WebRtcMedia> createGstWebRtcMedia(GstWebRtcMediaOptions options = {});

// Initialises GStreamer, loads every element a call is made of and makes the DTLS certificate,
// once per process; later callers wait for the first. Blocks for as long as that takes (seconds
// with a new GStreamer registry): never on the UI thread. Throws PluginError when an element is
// missing. A call that comes first waits for it off the UI thread.
void loadCallElements();

// What a peer connection decoded of the far end's audio lately (the last 100 ms).
struct PlayoutReport {
    qint64 rtpPackets = 0; // audio RTP packets that reached the decoder, whole call
    qint64 decodedBuffers = 0; // PCM buffers played out, whole call
    qint64 firstDecodedAtUs = -1; // when the first of them came, monotonic clock (CLOCK_MONOTONIC)
    double rms = 0; // of the last 100 ms, full scale = 1
    double toneLevel = 0; // amplitude at the asked frequency, full scale = 1
};

// Throws std::invalid_argument for a peer connection of another implementation.
PlayoutReport playoutReport(const platform::PeerConnection &connection, double toneHz);

// One RTP packet from the far end as it came off the network.
struct RtpArrival {
    qint64 atUs; // monotonic clock (CLOCK_MONOTONIC), microseconds
    int payloadType;
    quint16 sequence;
    quint32 timestamp;
    quint32 ssrc;
};

// What the far end sent us, as the wire saw it.
struct WireReport {
    qint64 connectedAtUs = -1; // when ICE and DTLS were both up, same clock; -1 before
    QList<RtpArrival> rtp; // the first half minute of packets, in arrival order
};

// Throws std::invalid_argument for a peer connection of another implementation.
WireReport wireReport(const platform::PeerConnection &connection);

// When a peer connection went through the steps of its first description, monotonic clock
// (CLOCK_MONOTONIC), microseconds; -1 for a step not reached.
struct SetUpReport {
    qint64 startedAtUs = -1; // the first offer or answer was asked for
    qint64 builtAtUs = -1; // the call's elements were loaded and its pipeline built
    qint64 capturingAtUs = -1; // the pipeline, capture included, was playing
    qint64 firstCapturedAtUs = -1; // the capture's first audio reached the pipeline
    qint64 describedAtUs = -1; // the description with its candidates was ready for the wire
    qint64 iceCheckingAtUs = -1; // the ICE agent had its first pair to check
    qint64 iceSelectedAtUs = -1; // the ICE agent selected the pair media goes over
};

// Throws std::invalid_argument for a peer connection of another implementation.
SetUpReport setUpReport(const platform::PeerConnection &connection);

// GStreamer pipelines of this plug-in that still exist (leak checks).
int livePipelineCount();

} // namespace olvex::webrtc
