/*
 * Adapts a platform peer connection to the media session interface of the user agent. Calls go
 * down to the connection, with directions translated on the way, and connection events come back
 * up as signals. Two of these events, connection state and inbound media, are combined into one
 * path signal. close() detaches the events before it closes the connection, and the destructor
 * runs it too.
 */
#include "webrtc_media_session.h"

namespace olvex {

namespace {

// SendRecv leaves the switch and shares the final return, which also serves a value outside the
// enum.
platform::MediaDirection toPlatform(sipua::MediaDirection d)
{
    switch (d) {
    case sipua::MediaDirection::SendOnly:
        return platform::MediaDirection::SendOnly;
    case sipua::MediaDirection::RecvOnly:
        return platform::MediaDirection::RecvOnly;
    case sipua::MediaDirection::Inactive:
        return platform::MediaDirection::Inactive;
    case sipua::MediaDirection::SendRecv:
        break;
    }
    return platform::MediaDirection::SendRecv;
}

} // namespace

WebRtcMediaSession::WebRtcMediaSession(std::shared_ptr<platform::PeerConnection> connection)
    : m_connection(std::move(connection))
{
    // The handlers hold a plain this, so the connection must drop them before this object goes;
    // close() sees to that.
    platform::PeerConnectionEvents events;
    events.localStreamAdded = [this](const QString &id) { emit localStreamAdded(id); };
    events.remoteStreamAdded = [this](const QString &id) { emit remoteStreamAdded(id); };
    events.failed = [this](const QString &message) { emit failed(message); };
    events.connectionStateChanged = [this](platform::PeerConnectionState state) {
        m_connected = state == platform::PeerConnectionState::Connected;
        updatePath();
    };
    events.inboundMediaChanged = [this](bool flowing) {
        m_inboundFlowing = flowing;
        updatePath();
    };
    m_connection->setEvents(std::move(events));
}

// Emits only when the combined value flips. Connected with media flowing gives pathChanged(true),
// and media stopping then gives pathChanged(false); a disconnect after that leaves the value false
// and emits nothing.
void WebRtcMediaSession::updatePath()
{
    const bool up = m_connected && m_inboundFlowing;
    if (up != std::exchange(m_pathUp, up))
        emit pathChanged(up);
}

WebRtcMediaSession::~WebRtcMediaSession()
{
    // The connection is shared and may outlive this object, so letting go of the pointer would not
    // be enough. This can be the second close() on it.
    close();
}

QCoro::Task<QString> WebRtcMediaSession::createOffer(sipua::MediaDirection direction)
{
    auto connection = m_connection; // outlives this session while the offer is made
    co_return co_await connection->createOffer(toPlatform(direction));
}

QCoro::Task<QString> WebRtcMediaSession::createAnswer(QString remoteOffer, sipua::MediaDirection direction)
{
    auto connection = m_connection;
    // The offer was taken by value, so it lives in the coroutine and can be moved on without
    // touching the caller's text.
    co_return co_await connection->createAnswer(std::move(remoteOffer), toPlatform(direction));
}

QCoro::Task<> WebRtcMediaSession::setRemoteAnswer(QString remoteAnswer)
{
    auto connection = m_connection;
    co_await connection->setRemoteDescription(std::move(remoteAnswer));
}

void WebRtcMediaSession::setMuted(bool muted)
{
    m_connection->setMicrophoneMuted(muted);
}

QCoro::Task<> WebRtcMediaSession::sendDtmf(
    QString tones, std::chrono::milliseconds duration, std::chrono::milliseconds interToneGap)
{
    // Nothing is awaited here: the task is complete as soon as insertDtmf returns.
    m_connection->insertDtmf(tones, int(duration.count()), int(interToneGap.count()));
    co_return;
}

void WebRtcMediaSession::close()
{
    m_connection->setEvents({});
    m_connection->close();
}

WebRtcMediaSessionFactory::WebRtcMediaSessionFactory(platform::WebRtcMedia &media)
    : m_media(media)
{
}

std::unique_ptr<sipua::MediaSession> WebRtcMediaSessionFactory::createSession(
    const sipua::MediaSessionConfig &config)
{
    platform::PeerConnectionConfig pc;
    for (const auto &server : config.iceServers)
        pc.iceServers.append({ server.urls, server.username, server.credential });
    pc.iceGatheringTimeout = config.iceGatheringTimeout;
    return std::make_unique<WebRtcMediaSession>(m_media.createPeerConnection(pc));
}

} // namespace olvex
