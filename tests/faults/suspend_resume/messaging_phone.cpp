// The messaging side of the application for the suspend test: the real sign-in check,
// conversation list and real-time client of the signed-in application, in a process of its own
// that the test can stop. Reports on standard output what the user would see:
//   "realtime <state>"       each state of the real-time connection (its name)
//   "unread <id> <count>"    a conversation's unread count, each time the list shows a new one
// Arguments: <API URL> <access token> <refresh token>. It quits when its input closes.
#include "features/messaging/data/messaging_websocket_service.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include <olvex/test/quit_on_closed_input.h>
#include <olvex/test/stored_session_app.h>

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
    testing::StoredSessionApp app(args[1], args[2], args[3]);
    ProviderContainer &container = app.container;

    MessagingWebSocketService &webSocket = container.read(messagingWebSocketProvider);
    QObject::connect(&webSocket, &MessagingWebSocketService::stateChanged, &application, [&] {
        std::printf("realtime %s\n",
            QMetaEnum::fromType<MessagingWebSocketService::WebSocketState>().valueToKey(
                int(webSocket.state())));
        std::fflush(stdout);
    });
    ConversationsNotifier &conversations = container.read(conversationsProvider);
    QHash<qint64, qint64> shown;
    QObject::connect(&conversations, &ConversationsNotifier::stateChanged, &application, [&] {
        for (const Conversation &c : conversations.state().conversations) {
            if (shown.value(c.id, -1) != c.unreadCount) {
                shown.insert(c.id, c.unreadCount);
                std::printf("unread %lld %lld\n", static_cast<long long>(c.id),
                    static_cast<long long>(c.unreadCount));
            }
        }
        std::fflush(stdout);
    });
    app.whenSignedIn([&] { conversations.startLoadPhoneNumbers(); });

    testing::quitOnClosedInput(application);
    return application.exec();
}
