// The application's timeline of one conversation in a process of its own, so that the test can
// kill it while a message sends: the real sign-in check, lines, real-time client and timeline of
// the signed-in application over the service at the given URL. With "send" it opens the
// conversation and, at an "s" on standard input, sends the text as the composer does, then runs on
// until it is killed; with "look" it opens the conversation and ends once it is shown.
// Reports on standard output what the user would see:
//   "loaded"                 the conversation's messages are on screen
//   "showing <n> <marks>"    how many rows show the text, and their status marks ("-" for none)
//   "sending", "sent", "failed"   the send started and how it ended
// Arguments: <API URL> <access token> <refresh token> <conversation id> <text> send|look.
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/messaging/presentation/providers/timeline_notifier.h"

#include <olvex/test/quit_on_closed_input.h>
#include <olvex/test/stored_session_app.h>

#include <QCoreApplication>

#include <cstdio>

using namespace olvex;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 7 || (args[6] != u"send" && args[6] != u"look")) {
        std::fprintf(stderr,
            "usage: sending_message <api url> <access token> <refresh token> <conversation id> <text> "
            "send|look\n");
        return 2;
    }
    testing::StoredSessionApp app(args[1], args[2], args[3]);
    ProviderContainer &container = app.container;

    const qint64 conversationId = args[4].toLongLong();
    const QString text = args[5];
    const bool sending = args[6] == u"send";
    const auto say = [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };

    TimelineNotifier &timeline = container.read(timelineProvider, conversationId);
    TimelineMessagesModel *rows = timeline.messagesModel();
    QString shown;
    const auto reportRows = [&] {
        QStringList marks;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex at = rows->index(row);
            if (at.data(TimelineMessagesModel::ContentRole).toString() == text) {
                const QString mark = at.data(TimelineMessagesModel::StatusMarkRole).toString();
                marks.append(mark.isEmpty() ? QStringLiteral("-") : mark);
            }
        }
        const QString now = QStringLiteral("showing %1").arg(marks.size())
            + (marks.isEmpty() ? QString() : u' ' + marks.join(u','));
        if (now != shown)
            say(shown = now);
    };
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, &application, reportRows);
    QObject::connect(rows, &QAbstractItemModel::modelReset, &application, reportRows);
    QObject::connect(rows, &QAbstractItemModel::dataChanged, &application, reportRows);

    bool loaded = false;
    QObject::connect(&timeline, &TimelineNotifier::stateChanged, &application, [&] {
        if (!loaded && timeline.state().messageCount() > 0 && !timeline.state().isLoading) {
            loaded = true;
            reportRows();
            say(QStringLiteral("loaded"));
            if (!sending)
                application.quit();
        }
    });
    QObject::connect(&timeline, &TimelineNotifier::sendFinished, &application,
        [&](bool ok) { say(ok ? QStringLiteral("sent") : QStringLiteral("failed")); });

    // As the signed-in shell starts: the lines (and with them the real-time client), then the
    // conversation the user opens, sending from the line chosen for calls.
    ConversationsNotifier &conversations = container.read(conversationsProvider);
    container.read(selectedCallerIdProvider);
    app.whenSignedIn([&] {
        conversations.startLoadPhoneNumbers();
        timeline.startLoad();
    });

    testing::quitOnClosedInput(application, [&](char byte) {
        if (byte == 's' && sending && loaded) {
            say(QStringLiteral("sending"));
            timeline.startSendMessage(text);
        }
    });
    return application.exec();
}
