// The messaging side of the application for the suspend test: the real sign-in check,
// conversation list and real-time client of the signed-in application, in a process of its own
// that the test can stop. Reports on standard output what the user would see:
//   "realtime <state>"       each state of the real-time connection (its name)
//   "unread <id> <count>"    a conversation's unread count, each time the list shows a new one
// Arguments: <API URL> <access token> <refresh token>. It quits when its input closes.
#include "features/auth/presentation/auth_controller.h"
#include "features/messaging/data/messaging_websocket_service.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "core/config/env_config.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"

#include <memory_secure_storage.h>
#include <qt_pusher_channels.h>

#include <olvex/test/memory_platform.h>

#include <olvex/test/quit_on_closed_input.h>

#include <QCoreApplication>
#include <QMetaEnum>

#include <cstdio>

using namespace olvex;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: messaging_phone <api url> <access token> <refresh token>\n");
        return 2;
    }
    auto keychain = std::make_shared<standin::MemorySecureStorage>();
    keychain->items.insert(QStringLiteral("auth_token"), args[2]);
    keychain->items.insert(QStringLiteral("refresh_token"), args[3]);
    platform::PluginRegistry registry;
    registry.registerPlugin<platform::SecureStorage>(keychain);
    registry.registerPlugin<platform::Preferences>(std::make_shared<testing::MemoryPreferences>());
    registry.registerPlugin<platform::DeviceInfo>(std::make_shared<testing::FixedDeviceInfo>());
    registry.registerPlugin<platform::PackageInfo>(std::make_shared<testing::FixedPackageInfo>());
    registry.registerPlugin<platform::PusherChannels>(std::make_shared<plugins::QtPusherChannels>());
    Platform::setRegistry(&registry);
    EnvConfig::setValues({ { QStringLiteral("API_BASE_URL"), args[1] } });
    ProviderContainer container;
    ProviderContainer::setCurrent(&container);

    MessagingWebSocketService &webSocket = container.read(messagingWebSocketProvider);
    QObject::connect(&webSocket, &MessagingWebSocketService::stateChanged, &application, [&] {
        std::printf("realtime %s\n", QMetaEnum::fromType<MessagingWebSocketService::WebSocketState>().valueToKey(int(webSocket.state())));
        std::fflush(stdout);
    });
    ConversationsNotifier &conversations = container.read(conversationsProvider);
    QHash<qint64, qint64> shown;
    QObject::connect(&conversations, &ConversationsNotifier::stateChanged, &application, [&] {
        for (const Conversation &c : conversations.state().conversations) {
            if (shown.value(c.id, -1) != c.unreadCount) {
                shown.insert(c.id, c.unreadCount);
                std::printf("unread %lld %lld\n", static_cast<long long>(c.id), static_cast<long long>(c.unreadCount));
            }
        }
        std::fflush(stdout);
    });
    AuthController &auth = container.read(authControllerProvider);
    bool loading = false;
    const auto signedIn = [&] {
        if (!loading && auth.state().is(AuthKind::Authenticated)) {
            loading = true;
            conversations.startLoadPhoneNumbers();
        }
    };
    QObject::connect(&auth, &AuthController::stateChanged, &application, signedIn);
    signedIn();

    testing::quitOnClosedInput(application);
    return application.exec();
}
