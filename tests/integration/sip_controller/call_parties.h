#pragma once

// The parties of a test with several calls: their tones, and a far end that is a plain user agent
// with real media, so that a test decides what it does with a REFER or a re-INVITE.
#include "controller_fixture.h"
#include "ua_recorder.h"

#include "features/sip/data/webrtc_media_session.h"

#include "olvex/test/settle.h"

namespace olvex::testing {

// What each party sends, so that a test can tell who hears whom.
inline constexpr double userTone = 660; // the fixture's own microphone
inline constexpr double aliceTone = 440;
inline constexpr double carolTone = 880;

// The controller signs in; true once it and `others` are registered.
inline bool registeredWith(ControllerFixture &f, std::initializer_list<FarEnd *> others)
{
    settle(f.controller->initialize());
    return QTest::qWaitFor(
        [&] {
            return f.registered() && std::all_of(others.begin(), others.end(), [](FarEnd *e) {
                return e->service->status() == SipConnectionStatus::Registered;
            });
        },
        10000);
}

// A far end that is a plain user agent.
struct Transferee {
    std::shared_ptr<platform::WebRtcMedia> media;
    sipua::UserAgent agent;
    UaRecorder recorder;

    Transferee(const test::KamailioServer &kamailio, const QList<IceServerEntry> &ice,
        const QString &user = QStringLiteral("alice"), double toneHz = aliceTone)
        : media(testMedia(toneHz))
        , agent(std::make_shared<WebRtcMediaSessionFactory>(*media))
    {
        agent.addListener(&recorder);
        sipua::UaSettings settings;
        settings.webSocketUrl = kamailio.webSocketUrl();
        settings.address = { user, test::KamailioServer::domain };
        settings.authorizationUser = user;
        settings.password = test::KamailioServer::user(user).password;
        for (const IceServerEntry &entry : ice)
            settings.iceServers.append({ entry.urls, {}, {} });
        agent.start(settings);
    }
    ~Transferee() { agent.stop(); }
    // Its established call with `user`, if any (the one a REFER made it place, say).
    sipua::Call *callWith(const QString &user) const
    {
        for (const UaRecorder::CallReport &r : recorder.calls) {
            if (r.call && r.call->remoteUser() == user
                && r.call->sessionState() == sipua::SessionState::Confirmed)
                return r.call;
        }
        return nullptr;
    }
    bool talksTo(const QString &user) const { return callWith(user) != nullptr; }
    // How loud `hz` arrives on its call with `user` (0 without one).
    double levelOn(const QString &user, double hz) const
    {
        const auto *session
            = callWith(user) ? qobject_cast<WebRtcMediaSession *>(callWith(user)->mediaSession()) : nullptr;
        return session && session->peerConnection()
            ? webrtc::playoutReport(*session->peerConnection(), hz).toneLevel
            : 0.0;
    }
    bool hearsOn(const QString &user, double hz) const { return levelOn(user, hz) > 0.1; }
    // Answers its newest call ringing in.
    bool answerRinging()
    {
        if (!QTest::qWaitFor(
                [&] { return recorder.newestCall() && recorder.newestCall()->isIncoming(); }, 10000))
            return false;
        recorder.newestCall()->answer();
        return true;
    }
};

} // namespace olvex::testing
