/*
 * Ties one call's media session to its peer connection and provides the factory that makes such
 * sessions. The session shares ownership of the connection with its running offer and answer
 * coroutines, while the factory only borrows the media plug-in.
 */
#pragma once

#include <olvex/platform/webrtc_media.h>
#include <olvex/sipua/media_session.h>

#include <memory>

namespace olvex {

// A call's media for the user agent, on a peer connection of the WebRTC media plug-in.
class WebRtcMediaSession : public sipua::MediaSession {
    Q_OBJECT
public:
    explicit WebRtcMediaSession(std::shared_ptr<platform::PeerConnection> connection);
    ~WebRtcMediaSession() override;

    // The pointer carries no ownership; a caller that may outlast the session must not keep it.
    platform::PeerConnection *peerConnection() const { return m_connection.get(); }

    QCoro::Task<QString> createOffer(sipua::MediaDirection direction) override;
    QCoro::Task<QString> createAnswer(QString remoteOffer, sipua::MediaDirection direction) override;
    QCoro::Task<> setRemoteAnswer(QString remoteAnswer) override;
    void setMuted(bool muted) override;
    QCoro::Task<> sendDtmf(
        QString tones, std::chrono::milliseconds duration, std::chrono::milliseconds interToneGap) override;
    void close() override;

private:
    void updatePath();

    std::shared_ptr<platform::PeerConnection> m_connection;
    bool m_connected = false;
    // Starts true, so reaching Connected is enough to bring the path up before any inbound report.
    bool m_inboundFlowing = true;
    bool m_pathUp = false;
};

class WebRtcMediaSessionFactory : public sipua::MediaSessionFactory {
public:
    explicit WebRtcMediaSessionFactory(platform::WebRtcMedia &media);
    std::unique_ptr<sipua::MediaSession> createSession(const sipua::MediaSessionConfig &config) override;

private:
    // Held by reference, so the plug-in must outlive the factory.
    platform::WebRtcMedia &m_media;
};

} // namespace olvex
