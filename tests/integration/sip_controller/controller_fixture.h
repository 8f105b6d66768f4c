#pragma once

#include "data_fixture.h"

#include "features/calls/data/call_control_api.h"
#include "features/calls/presentation/providers/ringtone_service.h"
#include "features/sip/data/call_quality_monitor.h"
#include "features/sip/data/sip_service.h"
#include "features/sip/presentation/call_quality_notifier.h"
#include "features/sip/presentation/sip_controller.h"
#include "features/webrtc_config/data/webrtc_api.h"

#include "core/network/api_endpoints.h"
#include "core/platform/call_notification_service.h"
#include "core/storage/secure_storage_service.h"

#include "olvex/test/kamailio_server.h"

#include <olvex/sipua/call.h>
#include <olvex/webrtc/gst_webrtc_media.h>
#include <qt_audio_player.h>

#include <QJsonArray>

namespace olvex::testing {

using namespace std::chrono_literals;

// Default for both ends of a call, so the hold timeout of 2000 ms applies to the far end as well
// as to the controller's engine unless a test passes its own options.
inline SipServiceOptions testEngineOptions()
{
    SipServiceOptions options;
    options.defaultStunHost = QStringLiteral("127.0.0.1"); // never a public host
    options.holdTimeout = 2000ms;
    return options;
}

// Each call creates a separate media object, so every party can send its own tone. Nothing is
// played on a device; levels are read from the peer connection's playout report instead.
inline std::shared_ptr<platform::WebRtcMedia> testMedia(double toneHz)
{
    return webrtc::createGstWebRtcMedia(
        { .loopbackOnly = true, .testToneHz = toneHz, .playoutToDevice = false });
}

// The controller's timers made short.
inline SipControllerTimings fastTimings()
{
    SipControllerTimings t;
    t.answerGuard = 1500ms;
    t.serverCallUuidFirstWait = 100ms;
    t.serverCallUuidRetryWait = 200ms;
    t.recentCallsRefreshDelay = 300ms;
    t.failedTransferTextDelay = 300ms;
    return t;
}

// Statistics are due every 200 ms and a report every 400 ms, so about two samples fall within one
// report interval.
inline QualityMonitorIntervals fastMonitor()
{
    return { .stats = 200ms, .report = 400ms };
}

// The stand-in's telephony configuration for `user` on the test Kamailio, with the user's own
// password unless another is given.
inline void serveTelephonyConfig(standin::Standin &server, const test::KamailioServer &kamailio,
    const QString &user, const QList<IceServerEntry> &ice, const QString &password = {})
{
    QJsonArray servers;
    for (const IceServerEntry &e : ice)
        servers.append(e.toJson());
    const QJsonObject body { { "message", "Telephony configuration retrieved." },
        { "sip_config",
            QJsonObject {
                { "sip",
                    QJsonObject { { "username", user },
                        { "password",
                            password.isEmpty() ? test::KamailioServer::user(user).password : password },
                        { "domain", test::KamailioServer::domain }, { "transport", "wss" } } },
                { "websocket", QJsonObject { { "url", kamailio.webSocketUrl().toString() } } },
                { "ice", QJsonObject { { "servers", servers } } } } } };
    // The handler holds its own copy of the finished body, so the user, password and ICE servers
    // are fixed here and later changes to the arguments do not reach the reply.
    server.userRoute("GET", ApiEndpoints::telephonyConfig,
        [body](standin::Standin &, const standin::Request &, standin::DemoUser &) {
            return standin::Reply::json(body);
        });
}

// The current call's dialog has its ACK (only then does a hold go out at once).
inline bool confirmedCall(const SipService &service)
{
    // The null check comes first because there may be no call at all, which counts as not
    // confirmed.
    return service.currentCall() && service.currentCall()->sessionState() == sipua::SessionState::Confirmed;
}

// The other end of a call: a bare engine registered on the test Kamailio.
struct FarEnd {
    // Declared before the service, which is built from a raw pointer to it; members are destroyed
    // in reverse order, so the media outlives the engine.
    std::shared_ptr<platform::WebRtcMedia> media;
    std::unique_ptr<SipService> service;
    QList<CallSession> incoming;
    // Every state change in order of arrival, so a test can also look for a status that has
    // already passed.
    QList<CallSession> updates;

    // `toneHz`: what it sends, so that a test can tell who hears whom.
    FarEnd(const test::KamailioServer &kamailio, const QString &user, QList<IceServerEntry> ice,
        double toneHz = 440, SipServiceOptions options = testEngineOptions())
        : media(testMedia(toneHz))
        , service(std::make_unique<SipService>(media.get(), std::move(options)))
    {
        // Both callbacks capture this. That holds because a FarEnd can be neither copied nor
        // moved: the unique_ptr rules out copying, and the declared destructor suppresses the
        // implicit move.
        service->onIncomingCall = [this](const CallSession &s) { incoming.append(s); };
        service->onCallStateChanged = [this](const CallSession &s) { updates.append(s); };
        SipSettings account;
        account.username = user;
        account.password = test::KamailioServer::user(user).password;
        account.domain = test::KamailioServer::domain;
        // The outcome is not examined here; a test polls service->status() until it is Registered.
        auto start = service->initialize(std::move(ice), account, kamailio.webSocketUrl().toString());
    }
    ~FarEnd() { auto stop = service->disconnect(); }
    bool lastIs(CallStatus status) const { return !updates.isEmpty() && updates.last().status == status; }
    // How loud a tone of `hz` arrives in its current call (0 without one).
    double heard(double hz) const
    {
        // Measures what arrives, not what this end sends: a far end sending 440 asks for 660 to
        // learn whether it hears the controller's user.
        auto *pc = service->currentPeerConnection();
        return pc ? webrtc::playoutReport(*pc, hz).toneLevel : 0.0;
    }
};

// The controller of one signed-in user ("bob" on Kamailio), over the stand-in, with the real
// engine, media and audio player. Timers are shortened by the test.
struct ControllerFixture : DataFixture {
    static inline const QString deviceId = QStringLiteral("olvex-4b8e2f0a-6c1d-4e57-9a3b-1f2e3d4c5b6a");

    // Must stay equal to userTone in call_parties.h, and must be declared before the service,
    // whose initializer already uses media.get().
    std::shared_ptr<platform::WebRtcMedia> media = testMedia(660);
    std::shared_ptr<SipService> service;
    std::shared_ptr<CallQualityMonitor> monitor;
    std::unique_ptr<SipController> controller;

    // Prepares everything the controller draws on before creating it, but does not start it: the
    // test calls controller->initialize().
    ControllerFixture(const test::KamailioServer &kamailio, QList<IceServerEntry> ice,
        SipControllerTimings timings, QualityMonitorIntervals intervals, bool withDeviceId = true,
        SipServiceOptions options = testEngineOptions())
        : service(std::make_shared<SipService>(media.get(), std::move(options)))
    {
        // The same media object that the engine uses, so code that looks it up through the
        // registry shares it.
        registry.registerPlugin<platform::WebRtcMedia>(media);
        registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        signIn();
        if (withDeviceId)
            keychain->items.insert(QStringLiteral("device_id"), deviceId);
        serveTelephonyConfig(server, kamailio, QStringLiteral("bob"), std::move(ice));

        monitor
            = std::make_shared<CallQualityMonitor>(container.readShared(callControlApiProvider), intervals);
        SipControllerServices services;
        services.sipService = service;
        services.webrtcRepository = container.readShared(webrtcRepositoryProvider);
        services.callNotification = container.readShared(callNotificationProvider);
        services.ringtoneService = container.readShared(ringtoneServiceProvider);
        services.callControlApi = container.readShared(callControlApiProvider);
        services.qualityMonitor = monitor;
        services.secureStorage = container.readShared(secureStorageServiceProvider);
        controller = std::make_unique<SipController>(container, std::move(services), timings);
    }
    ~ControllerFixture()
    {
        // The controller goes first, while the engine, monitor and container it was given still
        // exist, so it is no longer there when the engine disconnects.
        controller.reset();
        auto stop = service->disconnect();
    }

    RingtoneService &ringtone() { return container.read(ringtoneServiceProvider); }
    const SipState &state() const { return controller->state(); }
    bool registered() const { return state().status == SipConnectionStatus::Registered; }
    bool confirmed() const { return confirmedCall(*service); }
    // Empty when there is no current session, so comparing it with a status is then simply false.
    std::optional<CallStatus> shownStatus() const
    {
        return state().currentSession ? std::optional(state().currentSession->status) : std::nullopt;
    }
    // Needs a current session, since its id goes into the path. Any suffix other than "answered"
    // gives the quality path.
    QString callPath(const QString &suffix) const
    {
        return suffix == u"answered" ? ApiEndpoints::callAnswered(state().currentSession->id)
                                     : ApiEndpoints::callQuality(state().currentSession->id);
    }
};

} // namespace olvex::testing
