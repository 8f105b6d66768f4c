/*
 * Drives the SIP engine through its service and keeps what it reports, so that a test can place
 * calls and wait for their effects. The constructor builds the media and the service and hooks up
 * the callbacks, which append to lists in order of arrival; registerWith then starts the
 * registration without waiting for it. The queries read those lists or measure the current peer
 * connection, where the frequency of a tone tells whose audio arrives.
 */
#pragma once

// One desk phone for call tests: the real engine with real GStreamer media, sending a tone of its own.
#include "features/sip/data/sip_service.h"

#include <olvex/platform/webrtc_media.h>
#include <olvex/webrtc/gst_webrtc_media.h>

#include <QList>
#include <QStringList>

struct Phone {
    static olvex::SipServiceOptions defaultOptions()
    {
        olvex::SipServiceOptions options;
        options.defaultStunHost = QStringLiteral("127.0.0.1");
        options.holdTimeout = std::chrono::milliseconds(2000);
        // The delays double from 200 ms and add up to 6.2 s over the five tries.
        options.retrySchedule = { std::chrono::milliseconds(200), std::chrono::milliseconds(400),
            std::chrono::milliseconds(800), std::chrono::milliseconds(1600),
            std::chrono::milliseconds(3200) };
        return options;
    }

    // `loopbackOnly` false: candidates on every interface, as the application gathers them.
    Phone(QString user, double toneHz, QList<olvex::IceServerEntry> ice,
        olvex::SipServiceOptions options = defaultOptions(), bool loopbackOnly = true)
        : user(std::move(user))
        , toneHz(toneHz)
        , ice(std::move(ice))
        , media(olvex::webrtc::createGstWebRtcMedia(
              { .loopbackOnly = loopbackOnly, .testToneHz = toneHz, .playoutToDevice = false }))
    {
        // The service gets a bare pointer to the media. `media` is declared before `service`, so
        // it is destroyed after it.
        service = std::make_unique<olvex::SipService>(media.get(), options);
        service->onIncomingCall = [this](const olvex::CallSession &s) { incoming.append(s); };
        service->onCallStateChanged = [this](const olvex::CallSession &s) { updates.append(s); };
        service->onTransferProgress = [this](const QString &t) { transfer.append(t); };
        service->onTransferComplete = [this] { transfer.append(QStringLiteral("complete")); };
        service->onTransferFailed
            = [this](const QString &t) { transfer.append(QStringLiteral("failed: ") + t); };
    }
    // The body runs before any member is destroyed, so callbacks fired during this call still find
    // their lists.
    ~Phone() { auto stop = service->disconnect(); }

    void registerWith(const QUrl &server, const QString &password, const QString &domain)
    {
        auto start = service->initialize(ice,
            { .username = user, .password = password, .domain = domain, .server = std::nullopt },
            server.toString());
    }

    // The newest reported session of a call (by id), or of the latest call.
    std::optional<olvex::CallSession> last(const QString &id = {}) const
    {
        // The newest update is at the end. Only `updates` is searched, so a call known from
        // `incoming` alone gives nullopt.
        for (auto it = updates.crbegin(); it != updates.crend(); ++it) {
            if (id.isEmpty() || it->id == id)
                return *it;
        }
        return std::nullopt;
    }
    bool lastIs(olvex::CallStatus status, const QString &id = {}) const
    {
        const auto s = last(id);
        return s && s->status == status;
    }
    double heard(double hz) const
    {
        auto *pc = service->currentPeerConnection();
        return pc ? olvex::webrtc::playoutReport(*pc, hz).toneLevel : 0.0;
    }
    // Well above the 0.01 that the hold test takes as silence, so a level between the two counts
    // as neither.
    bool hears(double hz) const { return heard(hz) > 0.1; }
    // Zero also when there is no current peer connection, so a lone zero does not prove a silent
    // far end.
    qint64 packetsReceived() const
    {
        auto *pc = service->currentPeerConnection();
        return pc ? olvex::webrtc::playoutReport(*pc, toneHz).rtpPackets : 0;
    }

    QString user;
    double toneHz;
    QList<olvex::IceServerEntry> ice;
    std::shared_ptr<olvex::platform::WebRtcMedia> media;
    std::unique_ptr<olvex::SipService> service;
    QList<olvex::CallSession> incoming;
    QList<olvex::CallSession> updates;
    QStringList transfer;
};
