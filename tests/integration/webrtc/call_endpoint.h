#pragma once

#include <olvex/platform/webrtc_media.h>
#include <olvex/webrtc/gst_webrtc_media.h>

#include <QStringList>

#include <memory>

// One side of a loopback test call: its own media engine (sending a sine of its own
// frequency, playing out to nothing) and one peer connection that records its reports.
struct CallEndpoint {
    // With an input device, the sound server's source of that name is the microphone (sending `toneHz`).
    // Not `loopbackOnly`: candidates on the machine's interfaces, as the application gathers them.
    // `playoutToDevice`: the sound server's default output plays what is heard, as in the application.
    CallEndpoint(double toneHz, olvex::platform::PeerConnectionConfig config, const QString &inputDevice = {},
        bool loopbackOnly = true, bool playoutToDevice = false)
        : toneHz(toneHz)
        , media(olvex::webrtc::createGstWebRtcMedia({ .loopbackOnly = loopbackOnly,
              .testToneHz = inputDevice.isEmpty() ? toneHz : 0,
              .playoutToDevice = playoutToDevice }))
    {
        media->setInputDevice(inputDevice);
        pc = media->createPeerConnection(config);
        pc->setEvents({ .connectionStateChanged = [this](auto state) { states.append(state); },
            .localStreamAdded = [this](const QString &id) { localStreams.append(id); },
            .remoteStreamAdded = [this](const QString &id) { remoteStreams.append(id); },
            .dtmfReceived = [this](const QString &tone) { tones += tone; },
            .mediaError = [this](const QString &message) { errors.append(message); },
            .failed = [this](const QString &message) { failures.append(message); } });
    }

    olvex::webrtc::PlayoutReport heard(double hz) const { return olvex::webrtc::playoutReport(*pc, hz); }
    bool isConnected() const
    {
        return pc->connectionState() == olvex::platform::PeerConnectionState::Connected;
    }

    double toneHz;
    std::shared_ptr<olvex::platform::WebRtcMedia> media;
    std::shared_ptr<olvex::platform::PeerConnection> pc;
    QList<olvex::platform::PeerConnectionState> states;
    QStringList localStreams;
    QStringList remoteStreams;
    QString tones;
    QStringList errors;
    QStringList failures;
};
