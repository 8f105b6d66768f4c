/*
 * Drives the conversation list and one conversation's timeline against a test server and a push
 * server, and checks what both states hold after live events. The usual path is to sign in, load
 * the list, load the timeline, wait for its channels, then inject a message, a status or a failure
 * and compare state, recorded requests and notifications. Both notifiers come from the same
 * container, so one event can show in the timeline, the inbox and the desktop notifications at
 * once. Counts are taken before the event and compared as differences, and short waits follow
 * where a second, unwanted delivery could still arrive.
 */
#include "realtime_fixture.h"

#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/messaging/presentation/providers/timeline_notifier.h"

#include "features/app_shell/sign_out/app_sign_out_steps.h"

#include "core/network/api_endpoints.h"

using namespace olvex;
using namespace olvex::testing;

namespace {

// Demo user 1's line 7: "Jordan Blake" (900, 2 unread, ends with a photo) and the long
// "Harbor Labs" thread (905, 45 messages).
constexpr qint64 jordan = 900;
constexpr qint64 harbor = 905;

// Returns a pointer into the list of the state passed in, so it is good only while that state
// lives unchanged. An absent id gives null, which the tests dereference unchecked: they ask only
// for conversations the demo data holds.
const Conversation *find(const ConversationsState &s, qint64 id)
{
    for (const Conversation &c : s.conversations) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// Counts instead of searching, so a message delivered over two channels and added twice shows as
// 2, where a plain lookup would still succeed.
int countOf(const TimelineState &s, qint64 id)
{
    return int(std::count_if(
        s.messages.begin(), s.messages.end(), [id](const TimelineMessage &m) { return m.id == id; }));
}

// A signed-in session with one conversation open. The two pointers refer to objects reached
// through the fixture's container and are not owned here; they stay null until open() gets past
// the sign-in.
struct Opened {
    RealtimeFixture f;
    ConversationsNotifier *conversations = nullptr;
    TimelineNotifier *timeline = nullptr;

    bool open(qint64 conversationId)
    {
        if (!f.signIn())
            return false;
        conversations = &f.container.read(conversationsProvider);
        QCoro::waitFor(conversations->loadPhoneNumbers());
        timeline = &f.container.read(timelineProvider, conversationId);
        // Set before the load, so that opening the conversation already sends one read mark. Later
        // tests count from that one.
        timeline->setShownOnScreen(true);
        QCoro::waitFor(timeline->load());
        return f.subscribed(QStringLiteral("private-conversation.%1").arg(conversationId))
            && f.subscribed(QStringLiteral("private-phone-number.7"));
    }
};

} // namespace

// Qt Test runs the private slots one by one. Their sessions are locals, so no signed-in state or
// recorded request carries over from one test to the next.
class TestRealtimeTimeline : public QObject {
    Q_OBJECT
private slots:
    void anInboundMessageAppearsOnceWithOneNotification()
    {
        Opened o;
        QVERIFY(o.open(jordan));
        o.timeline->setShownOnScreen(false); // not on screen: the desktop notifies
        // Plain numbers are copied here because the state they come from changes once the message
        // arrives.
        const qint64 unread = find(o.conversations->state(), jordan)->unreadCount;
        const int notifications = o.f.notificationCount();
        const int rows = o.timeline->messagesModel()->rowCount();

        // Arrives on the line's and the conversation's channel alike.
        const QJsonObject m = standin::receiveMessage(o.f.standin, jordan, "Running late, 10 min");
        const qint64 id = m.value("id").toInteger();
        QTRY_COMPARE_WITH_TIMEOUT(countOf(o.timeline->state(), id), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(o.f.notificationCount(), notifications + 1, 5000);
        // The checks above pass as soon as the first copy lands. The pause leaves time for the
        // copy from the other channel, so the exact counts below would catch a duplicate row or
        // notification.
        QTest::qWait(300);
        QCOMPARE(countOf(o.timeline->state(), id), 1);
        QCOMPARE(o.timeline->messagesModel()->rowCount(), rows + 1);
        QCOMPARE(o.f.notificationCount(), notifications + 1);
        const Conversation *c = find(o.conversations->state(), jordan);
        QCOMPARE(c->unreadCount, unread + 1);
        // A new message must also move its conversation to the top of the inbox.
        QCOMPARE(o.conversations->state().conversations.first().id, jordan);
        QCOMPARE(c->lastMessage->content, QStringLiteral("Running late, 10 min"));
        const auto call = o.f.notificationServer.notifyCalls().constLast();
        QCOMPARE(call.summary, QStringLiteral("Jordan Blake"));
        QCOMPARE(call.body, QStringLiteral("Running late, 10 min"));
        // Not on screen: no read mark for it.
        QCOMPARE(o.f.standin.requests("POST", ApiEndpoints::smsMarkAsRead(jordan)).size(), 1);
    }

    void onTheOpenConversationNoNotificationAndARead()
    {
        Opened o;
        QVERIFY(o.open(jordan));
        const int notifications = o.f.notificationCount();
        const qint64 id
            = standin::receiveMessage(o.f.standin, jordan, "Still there?").value("id").toInteger();
        QTRY_COMPARE_WITH_TIMEOUT(countOf(o.timeline->state(), id), 1, 5000);
        // One read mark comes from open(), the second from the new message. Waiting for it also
        // means the message has been handled before the notification count is compared.
        QTRY_COMPARE_WITH_TIMEOUT(
            o.f.standin.requests("POST", ApiEndpoints::smsMarkAsRead(jordan)).size(), 2, 5000);
        QCOMPARE(o.f.notificationCount(), notifications);
    }

    // Opened while the real-time client does not exist yet: its channel is subscribed once
    // the connection is up, and live messages reach it once. (Its read mark reloads the lines,
    // which may subscribe the line's channel too.)
    void aTimelineOpenedBeforeTheConnectionGetsLiveMessages()
    {
        // Uses the bare fixture, since Opened::open() succeeds only with live subscriptions and
        // this test needs the time before them.
        RealtimeFixture f;
        QVERIFY(f.signIn());
        TimelineNotifier &timeline = f.container.read(timelineProvider, jordan);
        timeline.setShownOnScreen(true);
        QCoro::waitFor(timeline.load());
        QVERIFY(f.webSocket().channelNames().isEmpty());
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        QVERIFY(f.subscribed("private-conversation.900"));
        const qint64 id
            = standin::receiveMessage(f.standin, jordan, "Are you there?").value("id").toInteger();
        QTRY_COMPARE_WITH_TIMEOUT(countOf(timeline.state(), id), 1, 5000);
    }

    // A line's message that names no conversation: the inbox reloads, no timeline takes it.
    void aLineMessageWithoutAConversationReloadsTheInboxOnly()
    {
        Opened o;
        QVERIFY(o.open(jordan));
        const int rows = o.timeline->messagesModel()->rowCount();
        const QString inbox = ApiEndpoints::smsPhoneNumberConversations(7);
        // Opening has already fetched the inbox, so the reload is measured as one more than this
        // count.
        const qsizetype reloads = o.f.standin.requests("GET", inbox).size();
        const QJsonObject message { { "id", 555001 }, { "direction", "inbound" },
            { "content", "Who is this?" }, { "created_at", "2024-05-01T10:00:00Z" },
            { "sender", QJsonObject { { "id", 77 }, { "name", "Ann" } } } };
        o.f.pusher.publish(
            "private-phone-number.7", "message.received", QJsonObject { { "message", message } });
        QTRY_COMPARE_WITH_TIMEOUT(o.f.standin.requests("GET", inbox).size(), reloads + 1, 5000);
        // The reload alone doesn't show that the timeline ignored the message; a row added late
        // would appear during this pause.
        QTest::qWait(300);
        QCOMPARE(countOf(o.timeline->state(), 555001), 0);
        QCOMPARE(o.timeline->messagesModel()->rowCount(), rows);
    }

    void aSentMessageIsShownOnceAndUpdatesItsStatus()
    {
        Opened o;
        QVERIFY(o.open(jordan));
        const int rows = o.timeline->messagesModel()->rowCount();
        QVERIFY(await(o.timeline->sendMessage("On my way")));
        // A copy, because the status update further down changes the message held in the state.
        const TimelineMessage sent = o.timeline->state().messages.constLast();
        QCOMPARE(sent.content, QStringLiteral("On my way"));
        QTest::qWait(300); // the channel's echo of the same message
        QCOMPARE(countOf(o.timeline->state(), sent.id), 1);
        QCOMPARE(o.timeline->messagesModel()->rowCount(), rows + 1);
        QCOMPARE(find(o.conversations->state(), jordan)->lastMessage->id, sent.id);

        // Keeps the whole list as it was, to show that the status update touches the last message
        // alone.
        const QList<TimelineMessage> before = o.timeline->state().messages;
        o.f.pusher.publish("private-conversation.900", "message.status.updated",
            QJsonObject { { "message_id", sent.id }, { "status", "delivered" } });
        QTRY_VERIFY_WITH_TIMEOUT(o.timeline->state().messages.constLast().isDelivered(), 5000);
        // Stops before the last index, whose status has changed on purpose: with 5 messages it
        // compares 0 to 3.
        for (qsizetype i = 0; i + 1 < before.size(); ++i)
            QCOMPARE(o.timeline->state().messages.at(i), before.at(i));
    }

    void aFailedSendKeepsTextAndAttachments()
    {
        Opened o;
        QVERIFY(o.open(jordan));
        const AppFile photo(QByteArray(100, 'x'), "card.jpg", 100);
        QVERIFY(o.timeline->addAttachment(photo));
        standin::Fault failing;
        failing.method = "POST";
        failing.path = "/api/v1/mobile/sms/conversations/{id}/messages";
        failing.status = 500;
        // Holds the answer back long enough to see isSending set and to add a second file while
        // the request is under way.
        failing.delay = std::chrono::milliseconds(200);
        o.f.standin.injectFault(failing);
        auto sending = o.timeline->sendMessage("Here it is");
        QTRY_VERIFY_WITH_TIMEOUT(o.timeline->state().isSending, 2000);
        const AppFile later(QByteArray(10, 'y'), "later.png", 10);
        QVERIFY(o.timeline->addAttachment(later)); // while the send runs
        // The task is moved into await, so it can't be used afterwards. A failed send gives false.
        QVERIFY(!await(std::move(sending)));
        const TimelineState &s = o.timeline->state();
        // Order matters: the file of the failed send comes back ahead of the one added while it
        // ran.
        QCOMPARE(s.pendingAttachments, (QList<AppFile> { photo, later }));
        QCOMPARE(s.restoredDraft, QStringLiteral("Here it is"));
        // In words, and apart from the load error that the timeline's body shows.
        QCOMPARE(s.sendError, QStringLiteral("Injected failure"));
        QCOMPARE(s.error, std::nullopt);

        // The retry sends both as one mms; a file added meanwhile stays for the next.
        auto retry = o.timeline->sendMessage("Here it is");
        const AppFile third(QByteArray(5, 'z'), "third.gif", 5);
        QVERIFY(o.timeline->addAttachment(third));
        QVERIFY(await(std::move(retry)));
        QCOMPARE(o.timeline->state().pendingAttachments, QList<AppFile> { third });
        const auto posted = o.f.standin.requests("POST", ApiEndpoints::smsConversationMessages(jordan));
        QVERIFY(posted.last().isMultipart());
        // Two attachments are photo and later. The third file joined after the send had taken its
        // list, so it is still pending above.
        QCOMPARE(o.timeline->state().messages.constLast().attachments.size(), 2);
    }

    // The service's answer comes after the client's 30 s: the timeline finds out whether the
    // message was stored before it offers the text again.
    void aTimedOutSend_data()
    {
        // The column tells whether the server keeps the message. The client sees the same timeout
        // in both rows, and only the outcome of its later check differs.
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored, no real-time event") << true;
        QTest::newRow("not stored") << false;
    }
    void aTimedOutSend()
    {
        QFETCH(bool, stored);
        Opened o;
        QVERIFY(o.open(jordan));
        // Turns off the server's broadcasts, so the timeline can't learn of a stored message from
        // a live event and has to ask.
        standin::broadcasting(o.f.standin).publish = {};
        const QString path = ApiEndpoints::smsConversationMessages(jordan);
        // 31 s is just past the client's 30 s limit. Without a status the post is still carried
        // out, only answered late; the 500 set below makes it fail instead.
        standin::Fault late { .method = "POST",
            .path = "/api/v1/mobile/sms/conversations/{id}/messages",
            .delay = std::chrono::seconds(31) };
        if (!stored)
            late.status = 500;
        o.f.standin.injectFault(late);
        // Matches by text, since a send that timed out hands the test no id to look for.
        const auto shown = [&] {
            const auto &m = o.timeline->state().messages;
            return int(std::count_if(
                m.begin(), m.end(), [](const TimelineMessage &x) { return x.content == "Are we on?"; }));
        };
        // The 40 s allowance must outlast the 30 s timeout plus the lookup that follows it.
        const bool sent = await(o.timeline->sendMessage("Are we on?"), std::chrono::seconds(40));
        QCOMPARE(sent, stored);
        const TimelineState &s = o.timeline->state();
        QVERIFY(!s.isSending);
        QCOMPARE(shown(), stored ? 1 : 0);
        QCOMPARE(s.restoredDraft, stored ? QString() : QStringLiteral("Are we on?"));
        QCOMPARE(s.sendError, stored ? std::nullopt : std::optional<QString>("Request timed out"));
        QCOMPARE(s.error, std::nullopt);
        // Exactly one post: the timeline must not resend by itself, which could deliver the text
        // twice.
        QCOMPARE(o.f.standin.requests("POST", path).size(), 1);
        if (stored)
            QCOMPARE(
                find(o.conversations->state(), jordan)->lastMessage->content, QStringLiteral("Are we on?"));
        // The timeout falls at about 30 s and the answer at 31 s, so 2 s more covers its arrival.
        // It must neither add a second row nor bring back a message that was not stored.
        QTest::qWait(2000); // the late answer, which the client no longer waits for
        QCOMPARE(shown(), stored ? 1 : 0);
    }

    void pagingByCursor()
    {
        Opened o;
        // The 45 messages come in pages of 20, 20 and 5, which gives the sizes 20, 40 and 45
        // checked below.
        QVERIFY(o.open(harbor));
        TimelineNotifier &t = *o.timeline;
        QCOMPARE(t.state().messages.size(), 20);
        QVERIFY(t.state().hasMore);
        const qint64 oldestShown = t.state().messages.first().id;
        QCOMPARE(*t.state().nextCursor, QString::number(oldestShown));
        QCoro::waitFor(t.loadMore());
        QCOMPARE(t.state().messages.size(), 40);
        // Older messages go in front: after the second page, indexes 0 to 19 are new and the
        // former first message sits at 20.
        QVERIFY(t.state().messages.at(19).id < oldestShown);
        QCOMPARE(t.state().messages.at(20).id, oldestShown);
        QCOMPARE(o.f.standin.requests("GET", ApiEndpoints::smsConversationMessages(harbor)).last().rawQuery,
            "before_id=" + QString::number(oldestShown));
        QCoro::waitFor(t.loadMore());
        QCOMPARE(t.state().messages.size(), 45);
        QVERIFY(!t.state().hasMore);
        const qsizetype asked
            = o.f.standin.requests("GET", ApiEndpoints::smsConversationMessages(harbor)).size();
        // With hasMore false, loadMore() must return without a request, so the number of GETs
        // stays the same.
        QCoro::waitFor(t.loadMore()); // nothing older
        QCOMPARE(o.f.standin.requests("GET", ApiEndpoints::smsConversationMessages(harbor)).size(), asked);
    }

    void aCursorThatIsNoIdStopsPaging()
    {
        Opened o;
        QVERIFY(o.f.signIn());
        // Replaces the message list's answer before the timeline first loads. That is why this
        // test only signs in and doesn't call open().
        o.f.standin.route("GET", "/api/v1/mobile/sms/conversations/{id}/messages",
            [](standin::Standin &, const standin::Request &) {
                return standin::Reply::text(
                    R"({"data":[],"pagination":{"has_more":true,"next_cursor":"abc"}})", 200,
                    "application/json");
            });
        TimelineNotifier &t = o.f.container.read(timelineProvider, jordan);
        QCoro::waitFor(t.load());
        QVERIFY(t.state().hasMore);
        // The cursor "abc" can't be read as an id, so paging ends here although the server claimed
        // more. The one GET counted below is the first load.
        QCoro::waitFor(t.loadMore());
        QVERIFY(!t.state().hasMore);
        QCOMPARE(o.f.standin.requests("GET", ApiEndpoints::smsConversationMessages(jordan)).size(), 1);
    }

    void signOutLeavesNoSubscriptionAndNoTimeline()
    {
        Opened o;
        QVERIFY(o.open(jordan));
        AuthController &auth = o.f.container.read(authControllerProvider);
        // The steps must be in place before logout() runs, as they are what it is given to tear
        // down the session's state.
        auth.setSignOutSteps(appSignOutSteps(o.f.container));
        QVERIFY(failureOf(auth.logout()).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(o.f.pusher.connectionCount(), 0, 5000);
        QVERIFY(o.f.webSocket().channelNames().isEmpty());
        QCOMPARE(o.f.webSocket().state(), MessagingWebSocketService::WebSocketState::disconnected);
        // The next reader gets a fresh timeline with nothing of the previous user.
        QCOMPARE(o.f.container.read(timelineProvider, jordan).state(), TimelineState {});
        // Read through the container again, since the pointer kept in Opened belongs to the
        // session that has ended.
        QCOMPARE(o.f.container.read(conversationsProvider).state(), ConversationsState {});
    }
};

// Starts a core application without a GUI, whose event loop drives the sockets, timers and
// coroutines. The moc file is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(TestRealtimeTimeline)
#include "test_realtime_timeline.moc"
