#pragma once

#include "features/auth/presentation/auth_controller.h"
#include "features/messaging/data/messaging_websocket_service.h"
#include "features/notifications/services/notification_service.h"

#include "core/config/env_config.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"

#include <broadcasting.h>
#include <fake_notification_server.h>
#include <freedesktop_notifications.h>
#include <memory_secure_storage.h>
#include <private_bus.h>
#include <qt_pusher_channels.h>
#include <standin.h>

#include <olvex/platform/preferences.h>
#include <olvex/test/memory_platform.h>
#include <olvex/test/pusher_test_server.h>
#include <olvex/test/settle.h>

#include <QTest>

#include <memory>

namespace olvex::testing {

// Points the stand-in's broadcasting config at the test's real-time server and lets the
// stand-in publish through it.
inline void attachRealtime(standin::Standin &standin, PusherTestServer &server)
{
    standin::Broadcasting &b = standin::broadcasting(standin);
    b.key = server.key();
    b.secret = server.secret();
    b.port = server.port();
    b.publish = [&server](const QString &channel, const QString &event, const QJsonObject &data) {
        server.publish(channel, event, data);
    };
}

// The stand-in, our real-time server, the real protocol client and desktop notifications
// to a fake notification server on a private bus, with demo user 1 signed in.
struct RealtimeFixture {
    PrivateBus bus;
    FakeNotificationServer notificationServer;
    standin::Standin standin;
    PusherTestServer pusher;
    std::shared_ptr<standin::MemorySecureStorage> keychain = std::make_shared<standin::MemorySecureStorage>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    platform::PluginRegistry registry;
    ProviderContainer container;

    RealtimeFixture()
    {
        if (!standin.start() || !pusher.start() || !bus.isRunning()
            || !notificationServer.registerOn(bus.connect(QStringLiteral("server"))))
            qFatal("test peers did not start");
        attachRealtime(standin, pusher);
        registry.registerPlugin<platform::SecureStorage>(keychain);
        registry.registerPlugin<platform::Preferences>(preferences);
        registry.registerPlugin<platform::PusherChannels>(std::make_shared<plugins::QtPusherChannels>());
        registry.registerPlugin<platform::LocalNotifications>(
            std::make_shared<plugins::FreedesktopNotifications>(bus.connect(QStringLiteral("client"))));
        Platform::setRegistry(&registry);
        EnvConfig::setValues({ { QStringLiteral("API_BASE_URL"), standin.baseUrl() } });
        ProviderContainer::setCurrent(&container);
        webSocket().setTiming({ std::chrono::milliseconds(3000) });
    }
    ~RealtimeFixture()
    {
        // As sign-out does: a view or request that outlives the fixture keeps the service, and its
        // client's reconnect would otherwise reach the next test's servers through this test's keychain.
        settle(webSocket().disconnect());
        ProviderContainer::setCurrent(nullptr);
        Platform::setRegistry(nullptr);
    }

    // Signs in demo user 1 through the stored session and starts notifications.
    bool signIn(qint64 userId = 1)
    {
        const standin::Session session = standin.openSession(userId);
        keychain->items.insert(QStringLiteral("auth_token"), session.token);
        keychain->items.insert(QStringLiteral("refresh_token"), session.refreshToken);
        AuthController &auth = container.read(authControllerProvider);
        if (!QTest::qWaitFor([&] { return auth.state().is(AuthKind::Authenticated); }, 5000))
            return false;
        return failureOf(container.read(notificationServiceProvider).initializeForDesktop()).isNull();
    }

    MessagingWebSocketService &webSocket() { return container.read(messagingWebSocketProvider); }

    bool connected()
    {
        return QTest::qWaitFor(
            [&] { return webSocket().state() == MessagingWebSocketService::WebSocketState::connected; },
            5000);
    }

    // Waits until the server holds the channel for the app's current connection.
    bool subscribed(const QString &channel)
    {
        return QTest::qWaitFor([&] { return !pusher.subscribers(channel).isEmpty(); }, 5000);
    }

    int notificationCount() { return int(notificationServer.notifyCalls().size()); }
};

} // namespace olvex::testing
