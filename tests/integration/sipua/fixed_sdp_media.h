/*
 * Plays the media side of a call without audio devices: the factory makes one session for each
 * request, and the session answers with canned SDP and records what it was asked. Tests steer a
 * session through its public flags and read its lists afterwards. Sessions report their closing
 * into the factory's counter through a raw pointer, so the factory must outlive them.
 */
#pragma once

#include "olvex/sipua/media_session.h"

#include <QPointer>
#include <QTimer>

#include <stdexcept>

// A stand-in for the media engine: fixed, valid audio SDP with the asked direction, remote media "arriving"
// once a remote description is applied. The call tests check signalling, not audio.
class FixedSdpSession : public olvex::sipua::MediaSession {
public:
    FixedSdpSession(bool video, int *closedCount)
        : offersVideo(video)
        , m_closedCount(closedCount)
    {
    }

    QCoro::Task<QString> createOffer(olvex::sipua::MediaDirection direction) override
    {
        offeredDirections.append(direction);
        co_return sdp(direction, offersVideo);
    }
    QCoro::Task<QString> createAnswer(QString remoteOffer, olvex::sipua::MediaDirection direction) override
    {
        // Recording comes first, so a test can compare the offer as the media got it. The answer
        // has no video section even when offersVideo is set.
        remoteOffers.append(remoteOffer);
        answeredDirections.append(direction);
        remoteMediaArrives();
        co_return sdp(direction, false);
    }
    QCoro::Task<> setRemoteAnswer(QString remoteAnswer) override
    {
        remoteAnswers.append(remoteAnswer);
        remoteMediaArrives();
        co_return;
    }
    void setMuted(bool muted) override { this->muted = muted; }
    QCoro::Task<> sendDtmf(QString tones, std::chrono::milliseconds, std::chrono::milliseconds) override
    {
        // Thrown inside the coroutine, so the error reaches whoever awaits the task, and the tones
        // are not recorded.
        if (refuseDtmf)
            throw std::runtime_error("InvalidStateError: no telephone-event in this session");
        dtmf += tones;
        co_return;
    }
    void close() override
    {
        // Counts sessions, not calls to close(): a second close() changes nothing.
        if (!std::exchange(closed, true))
            ++*m_closedCount;
    }

    QList<olvex::sipua::MediaDirection> offeredDirections;
    QList<olvex::sipua::MediaDirection> answeredDirections;
    QStringList remoteOffers;
    QStringList remoteAnswers;
    QString dtmf;
    bool muted = false;
    bool closed = false;
    bool refuseDtmf = false;
    bool offersVideo;

private:
    void remoteMediaArrives()
    {
        // Only the first remote description brings the stream; answers to later re-offers do not
        // announce it again.
        if (std::exchange(m_remoteArrived, true))
            return;
        // Deferred to the event loop, so the signals come after the coroutine's current step. With
        // the session as context, the timer is dropped if the session is destroyed; the check
        // inside covers one closed but still alive.
        QTimer::singleShot(0, this, [this] {
            if (closed)
                return;
            Q_EMIT remoteStreamAdded(QStringLiteral("remote-stream"));
            Q_EMIT pathChanged(true);
        });
    }

    static QString sdp(olvex::sipua::MediaDirection direction, bool video)
    {
        // Shared by all sessions, so each body has a higher o= version than the one before, as a
        // changed re-offer needs.
        static int version = 0;
        // Indexed by the enum's value, so the order must match MediaDirection: SendOnly has to be
        // 1 to give a=sendonly.
        static const char *attributes[] = { "a=sendrecv", "a=sendonly", "a=recvonly", "a=inactive" };
        QString text
            = QStringLiteral("v=0\r\no=- 20518 %1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                             "m=audio 40000 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\n"
                             "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-16\r\n%2\r\n")
                  .arg(++version)
                  .arg(QLatin1String(attributes[int(direction)]));
        if (video)
            text += QStringLiteral("m=video 40002 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\na=sendrecv\r\n");
        return text;
    }

    bool m_remoteArrived = false;
    int *m_closedCount;
};

class FixedSdpMedia : public olvex::sipua::MediaSessionFactory {
public:
    std::unique_ptr<olvex::sipua::MediaSession> createSession(
        const olvex::sipua::MediaSessionConfig &) override
    {
        auto session = std::make_unique<FixedSdpSession>(offersVideo, &closedSessions);
        // The list only watches the session; the caller owns it.
        sessions.append(session.get());
        return session;
    }
    FixedSdpSession *last() const { return sessions.isEmpty() ? nullptr : sessions.last().data(); }

    QList<QPointer<FixedSdpSession>> sessions; // null once their call is gone
    int closedSessions = 0;
    bool offersVideo = false;
};
