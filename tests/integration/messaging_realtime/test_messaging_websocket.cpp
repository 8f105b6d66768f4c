/*
 * Drives the messaging real-time service end to end, from sign-in through configuration, channel
 * authorisation and subscription to the signals it emits. A test builds a RealtimeFixture, signs
 * in, connects, subscribes, and then makes the test server publish events or close connections. It
 * judges the result from both sides: the service's state, channel names and signals, and the
 * requests and frames the servers recorded. The order matters, as faults and server settings have
 * to be in place before the connect they should affect, and spies before the event they should
 * catch.
 */
#include "realtime_fixture.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "core/network/api_endpoints.h"

#include <olvex/test/catch_all_proxy.h>
#include <olvex/test/log_capture.h>

#include <QJsonDocument>
#include <QSignalSpy>

using namespace olvex;
using namespace olvex::testing;
using State = MessagingWebSocketService::WebSocketState;

namespace {

// With no conversationId the key is left out altogether, not sent as null, so that rows can check
// what the service does with a message that does not name its conversation.
QJsonObject messageJson(qint64 id, std::optional<qint64> conversationId, const char *direction = "inbound")
{
    QJsonObject m { { "id", id }, { "direction", direction }, { "content", "hello" },
        { "created_at", "2024-05-01T10:00:00Z" },
        { "sender", QJsonObject { { "id", 77 }, { "name", "Ann" } } } };
    if (conversationId)
        m.insert("conversation_id", *conversationId);
    return m;
}

// Records the service's three message signals from the moment it is built, so build it before
// publishing; anything emitted earlier is not counted.
struct Streams {
    QSignalSpy received;
    QSignalSpy sent;
    QSignalSpy status;
    explicit Streams(MessagingWebSocketService &s)
        : received(&s, &MessagingWebSocketService::messageReceived)
        , sent(&s, &MessagingWebSocketService::messageSent)
        , status(&s, &MessagingWebSocketService::messageStatusUpdated)
    {
    }
    // The order is received, sent, status, the same as in the "counts" column that the result is
    // compared with.
    QList<int> counts() const { return { int(received.size()), int(sent.size()), int(status.size()) }; }
};

} // namespace

// Each test function makes a fixture of its own, so the exact request and frame counts below are
// not disturbed by an earlier test or data row.
class TestMessagingWebSocket : public QObject {
    Q_OBJECT
private slots:
    void connectsSubscribesAndSurvivesAReconnect()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        QCOMPARE(f.webSocket().state(), State::connected);
        f.webSocket().subscribeToPhoneNumber(7);
        // The repeat must add nothing: one subscribe frame and one authorisation request are
        // expected below for the two calls.
        f.webSocket().subscribeToPhoneNumber(7);
        QVERIFY(f.subscribed("private-phone-number.7"));
        QCOMPARE(f.pusher.framesFromClients("pusher:subscribe").size(), 1);
        QCOMPARE(f.standin.requests("POST", ApiEndpoints::broadcastingAuth).size(), 1);
        // A socket id belongs to one connection, so a different id later proves that a new
        // connection was made and the old one did not simply live on.
        const QString before = f.pusher.socketIds().value(0);

        // The server restarts the connection: the new socket is authorised and subscribed again.
        f.pusher.closeAll(4200);
        // Between the close and the new connection the list may be empty, so that is checked
        // before first() is called.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.pusher.socketIds().isEmpty() && f.pusher.socketIds().first() != before, 5000);
        QVERIFY(f.subscribed("private-phone-number.7"));
        // Comparing with the whole list of live sockets shows that the new connection holds the
        // channel and that no subscriber is left over from the old one.
        QCOMPARE(f.pusher.subscribers("private-phone-number.7"), f.pusher.socketIds());
        // A channel signature covers the socket id, so the first one is useless on the new
        // connection and a second request is needed.
        QCOMPARE(f.standin.requests("POST", ApiEndpoints::broadcastingAuth).size(), 2);
        QCOMPARE(f.webSocket().state(), State::connected);
    }

    // Nothing retries on its own: a close code that forbids coming back (at the start or later),
    // or a configuration the service refuses, leaves the server alone, also when the list is
    // loaded again, until the next sign-in (40xx) or the user's next load (the configuration).
    void aRefusingServerIsNotAskedAgain_data()
    {
        // In the rows 0 means "not used": closeCode 0 closes nothing and configStatus 0 leaves the
        // configuration request alone.
        QTest::addColumn<int>("closeCode");
        QTest::addColumn<bool>("whileConnected");
        QTest::addColumn<int>("configStatus");
        QTest::newRow("4001 once connected") << 4001 << true << 0;
        QTest::newRow("4099 at the first connection") << 4099 << false << 0;
        QTest::newRow("4000 at the first connection") << 4000 << false << 0;
        QTest::newRow("configuration answers 500") << 0 << false << 500;
    }
    void aRefusingServerIsNotAskedAgain()
    {
        QFETCH(int, closeCode);
        QFETCH(bool, whileConnected);
        QFETCH(int, configStatus);
        RealtimeFixture f;
        QVERIFY(f.signIn());
        // Set after sign-in and before the connect below, which is the request that has to meet
        // the fault.
        if (configStatus != 0) {
            standin::Fault refusal;
            refusal.path = ApiEndpoints::broadcastingConfig;
            refusal.status = configStatus;
            f.standin.injectFault(refusal);
        }
        if (whileConnected) {
            QCOMPARE(failureOf(f.webSocket().connect()), QString());
            QCOMPARE(f.webSocket().state(), State::connected);
            f.pusher.closeAll(closeCode, QStringLiteral("Over capacity"));
        } else {
            f.pusher.setCloseOnOpen(closeCode);
            // A refused connection is not a failure of connect() itself: the call reports none,
            // and the outcome is read from state().
            QCOMPARE(failureOf(f.webSocket().connect()), QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            f.webSocket().state() == State::error || f.webSocket().state() == State::disconnected, 5000);
        // From here on the server would accept a connection, so one that is missing was held back
        // by the client. Without this, a retry could be mistaken for another refusal.
        f.pusher.setCloseOnOpen(0);
        const qsizetype opened = f.pusher.openTimes().size();
        QTest::qWait(2500); // the old retry asked again after 0.2, 0.6 and 1.4 s
        // Loading the phone numbers normally connects too, so after a forbidding close code it
        // must not. The configuration row leaves this out, because there the user's next load is
        // allowed to ask again.
        if (closeCode != 0) {
            QCoro::waitFor(f.container.read(conversationsProvider).loadPhoneNumbers());
            QTest::qWait(500);
        }
        QCOMPARE(f.pusher.openTimes().size(), opened);
        // The first connect accounts for this one request; neither the wait nor the reload may add
        // another.
        QCOMPARE(f.standin.requests("GET", ApiEndpoints::broadcastingConfig).size(), 1);
        QVERIFY(f.webSocket().state() != State::connected);

        // Signed in again (or the user's next load), it connects.
        QCoro::waitFor(f.webSocket().disconnect());
        // disconnect() has to come first, as it ends the refusal remembered by the service. In the
        // configuration row this also needs the injected fault to be spent on the first request.
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        QCOMPARE(f.webSocket().state(), State::connected);
        // With a close code one connection was opened before, so this makes 2; with the refused
        // configuration none was, so this makes 1.
        QCOMPARE(f.pusher.openTimes().size(), opened + 1);
    }

    // Announced after a reconnect only, once every channel is subscribed again, so that what
    // is reloaded then cannot miss an event.
    void aReconnectIsAnnouncedOnceEveryChannelIsBack()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        // Attached before the first connect, so that an announcement wrongly made for that
        // connection would be caught by the isEmpty() check below.
        QSignalSpy reconnected(&f.webSocket(), &MessagingWebSocketService::reconnected);
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        f.webSocket().subscribeToPhoneNumber(7);
        f.webSocket().subscribeToConversation(900);
        QVERIFY(f.subscribed("private-phone-number.7"));
        QVERIFY(f.subscribed("private-conversation.900"));
        // Gives a late announcement time to show up before its absence is checked.
        QTest::qWait(200);
        QVERIFY(reconnected.isEmpty());

        // Filled while the signal is being emitted, so it holds the server's view at that very
        // moment and not what became true a little later.
        QStringList onBothAtTheSignal;
        QObject::connect(&f.webSocket(), &MessagingWebSocketService::reconnected, &f.webSocket(), [&] {
            for (const QString &id : f.pusher.subscribers("private-phone-number.7")) {
                if (f.pusher.subscribers("private-conversation.900").contains(id))
                    onBothAtTheSignal.append(id);
            }
        });
        f.pusher.closeAll(4200);
        QVERIFY(reconnected.wait(5000));
        // An announcement made too early would leave the list empty or short, and a second one
        // would add the same id again.
        QCOMPARE(onBothAtTheSignal, f.pusher.socketIds());
        QTest::qWait(300);
        QCOMPARE(reconnected.size(), 1);
    }

    void aChannelTheServerRefusesIsNotKept()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        f.webSocket().subscribeToConversation(999999); // not the user's: 403 from the auth endpoint
        // The name has to go when the authorisation is refused. Were it kept, the next subscribe
        // would be skipped as a repeat, just as the second call for phone number 7 is in the first
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(!f.webSocket().channelNames().contains("private-conversation.999999"), 5000);
        QCOMPARE(f.standin.requests("POST", ApiEndpoints::broadcastingAuth).size(), 1);
        f.webSocket().subscribeToConversation(999999); // asked again, not skipped as known
        QTRY_COMPARE_WITH_TIMEOUT(f.standin.requests("POST", ApiEndpoints::broadcastingAuth).size(), 2, 5000);
    }

    void withoutATokenNothingIsAskedWithAnEmptyBearer()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        // Removed after the connect, so the test also shows that the token is looked up when a
        // channel is authorised and not remembered from connecting.
        f.keychain->items.remove("auth_token");
        f.webSocket().subscribeToPhoneNumber(7);
        // The channel is given up as after a refusal, although no request was made.
        QTRY_VERIFY_WITH_TIMEOUT(f.webSocket().channelNames().isEmpty(), 5000);
        QCOMPARE(f.standin.requests("POST", ApiEndpoints::broadcastingAuth).size(), 0);
    }

    // Channel authorisations and messages in the clear only to this machine. Were a connection opened, it
    // would reach the loopback proxy (the stand-in and our server on loopback are reached without it).
    void plainTextToAnotherHostIsRefusedBeforeAnythingIsSent()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        // The host comes with the configuration that connect() fetches, so it has to be changed
        // before that call.
        standin::broadcasting(f.standin).host = QStringLiteral("10.253.42.7");
        CatchAllProxy proxy;
        // connect() returns no failure here, so the log is where the reason can be seen; the
        // capture must be running before the call.
        LogCapture log(QStringLiteral("olvex.messaging.info=true"), "olvex.messaging");
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        QTest::qWait(300);
        QCOMPARE(proxy.connections(), 0);
        QCOMPARE(f.webSocket().state(), State::error);
        QVERIFY2(log.text().contains(QLatin1String(
                     "The real-time server must be reached over an encrypted connection (wss://)")),
            qPrintable(log.text()));
        // Nor may the service fall back to the test server, which is still listening on loopback.
        QVERIFY(f.pusher.socketIds().isEmpty());
    }

    // The protocol client tries again by itself (after its own handshake time-out); the service
    // does not ask for the configuration again.
    void aServerThatNeverConfirmsEndsInErrorAndTheClientTriesAgain()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        f.pusher.setWithholdHandshake(true);
        // connect() must come back by itself within 10 s although the server stays silent. It
        // leaves the state at error while the protocol client goes on trying.
        QCOMPARE(failureOf(f.webSocket().connect(), std::chrono::seconds(10)), QString());
        QCOMPARE(f.webSocket().state(), State::error);
        f.pusher.setWithholdHandshake(false);
        QTRY_COMPARE_WITH_TIMEOUT(f.webSocket().state(), State::connected, 12000);
        // One opening is the connection that was never confirmed, the other is the client's own
        // retry that succeeded.
        QCOMPARE(f.pusher.openTimes().size(), 2);
        QCOMPARE(f.standin.requests("GET", ApiEndpoints::broadcastingConfig).size(), 1);
    }

    // A row gives the channel, the event name, the data and the number of signals expected on each
    // stream. A known name decides the stream; under an unlisted name the content does.
    void eventsArePublishedOnceOnTheirStream_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QList<int>>("counts"); // received, sent, status
        const QJsonObject inbound { { "message", messageJson(1, 900) } };
        const QJsonObject outbound { { "message", messageJson(2, 900, "outbound") } };
        const QString conversation = "private-conversation.900";
        const QString line = "private-phone-number.7";
        QTest::newRow("received on a conversation")
            << conversation << "message.received" << QJsonValue(inbound) << QList<int> { 1, 0, 0 };
        // The data is JSON written as text, so it must be read into an object before the message
        // inside can be found.
        QTest::newRow("NewMessage as JSON text")
            << conversation << "App\\Events\\NewMessage"
            << QJsonValue(QString::fromUtf8(QJsonDocument(inbound).toJson())) << QList<int> { 1, 0, 0 };
        // The message says "inbound", yet the event name wins and it counts as sent.
        QTest::newRow("created goes to sent")
            << conversation << "message.created" << QJsonValue(inbound) << QList<int> { 0, 1, 0 };
        QTest::newRow("SmsSent") << conversation << "App\\Events\\SmsSent" << QJsonValue(outbound)
                                 << QList<int> { 0, 1, 0 };
        QTest::newRow("status updated")
            << conversation << "message.status.updated"
            << QJsonValue(QJsonObject { { "message_id", 7 }, { "status", "read" } })
            << QList<int> { 0, 0, 1 };
        // The id must come out as the number 7 here too; the test compares it after counting.
        QTest::newRow("status with a text id")
            << conversation << "message.status.updated"
            << QJsonValue(QJsonObject { { "message_id", "7" }, { "status", "read" } })
            << QList<int> { 0, 0, 1 };
        QTest::newRow("status with id for message_id")
            << conversation << "App\\Events\\MessageStatusChanged"
            << QJsonValue(QJsonObject { { "id", 7 }, { "status", "read" } }) << QList<int> { 0, 0, 1 };
        QTest::newRow("sent without the wrapper")
            << conversation << "message.sent" << QJsonValue(messageJson(5, 900, "outbound"))
            << QList<int> { 0, 1, 0 };
        QTest::newRow("created without the wrapper")
            << conversation << "message.created" << QJsonValue(messageJson(6, 900, "outbound"))
            << QList<int> { 0, 1, 0 };
        // Without the "message" wrapper this is dropped on a phone number's channel, although
        // conversation channels accept bare messages.
        QTest::newRow("bare message on a line")
            << line << "message.received" << QJsonValue(messageJson(10, 900)) << QList<int> { 0, 0, 0 };
        // There is no status field, so the event name alone has to be enough for an update.
        QTest::newRow("delivered") << conversation << "App\\Events\\MessageDelivered"
                                   << QJsonValue(QJsonObject { { "message_id", 7 } })
                                   << QList<int> { 0, 0, 1 };
        QTest::newRow("unlisted status name")
            << conversation << "sms.status" << QJsonValue(QJsonObject { { "id", 7 }, { "status", "read" } })
            << QList<int> { 0, 0, 1 };
        // The name says nothing, so the message's direction picks the stream: outbound goes to
        // sent here, and the inbound one in the next row to received.
        QTest::newRow("unlisted name with a message")
            << conversation << "thread.activity" << QJsonValue(outbound) << QList<int> { 0, 1, 0 };
        QTest::newRow("unlisted name with a bare message")
            << conversation << "thread.activity" << QJsonValue(messageJson(3, 900)) << QList<int> { 1, 0, 0 };
        // In the Pusher protocol the "client-" prefix marks events sent by another subscriber, not
        // by the server, so it must not pass for a received message.
        QTest::newRow("from a co-subscriber")
            << conversation << "client-message.received" << QJsonValue(inbound) << QList<int> { 0, 0, 0 };
        // The message names conversation 901 but arrives on the channel of 900, and the mismatch
        // drops it.
        QTest::newRow("another conversation's message")
            << conversation << "message.received"
            << QJsonValue(QJsonObject { { "message", messageJson(4, 901) } }) << QList<int> { 0, 0, 0 };
        // With no id there is nothing to contradict the channel, so the message is accepted.
        QTest::newRow("no conversation id on its own channel")
            << conversation << "message.received"
            << QJsonValue(QJsonObject { { "message", messageJson(8, std::nullopt) } })
            << QList<int> { 1, 0, 0 };
        QTest::newRow("no conversation id on a line")
            << line << "message.received"
            << QJsonValue(QJsonObject { { "message", messageJson(9, std::nullopt) } })
            << QList<int> { 1, 0, 0 };
        QTest::newRow("received on a line")
            << line << "message.received" << QJsonValue(inbound) << QList<int> { 1, 0, 0 };
        QTest::newRow("status is not a line event")
            << line << "message.status.updated"
            << QJsonValue(QJsonObject { { "message_id", 7 }, { "status", "read" } })
            << QList<int> { 0, 0, 0 };
        QTest::newRow("junk text") << conversation << "message.received" << QJsonValue("{oops")
                                   << QList<int> { 0, 0, 0 };
        QTest::newRow("empty text") << conversation << "message.received" << QJsonValue("")
                                    << QList<int> { 0, 0, 0 };
        QTest::newRow("message of the wrong type")
            << conversation << "message.received" << QJsonValue(QJsonObject { { "message", "text" } })
            << QList<int> { 0, 0, 0 };
        // An id that is not a number makes the message unreadable, and nothing is emitted for it.
        QTest::newRow("unreadable message")
            << conversation << "message.received"
            << QJsonValue(QJsonObject { { "message", QJsonObject { { "id", "x" } } } })
            << QList<int> { 0, 0, 0 };
    }
    void eventsArePublishedOnceOnTheirStream()
    {
        QFETCH(QString, channel);
        QFETCH(QString, event);
        QFETCH(QJsonValue, data);
        QFETCH(QList<int>, counts);
        RealtimeFixture f;
        QVERIFY(f.signIn());
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        f.webSocket().subscribeToConversation(900);
        f.webSocket().subscribeToPhoneNumber(7);
        QVERIFY(f.subscribed("private-conversation.900"));
        QVERIFY(f.subscribed("private-phone-number.7"));
        Streams streams(f.webSocket());
        f.pusher.publish(channel, event, data);
        // A marker event behind it shows that everything before has been handled.
        f.pusher.publish(
            "private-conversation.900", "message.delivered", QJsonObject { { "message_id", 424242 } });
        // Relies on one connection delivering events in the order they were published: once the
        // marker is the last status, the row's event has been dealt with, also where it should
        // emit nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!streams.status.isEmpty()
                && streams.status.last().first().value<MessageStatusUpdate>().messageId == 424242,
            5000);
        // The marker is itself a status update and would otherwise make that count one too high.
        streams.status.removeLast();
        QCOMPARE(streams.counts(), counts);
        if (!streams.status.isEmpty())
            QCOMPARE(streams.status.first().first().value<MessageStatusUpdate>().messageId, 7);
        // Junk and unreadable data must cost no more than the event that carried them.
        QCOMPARE(f.webSocket().state(), State::connected);
    }

    void callEndedRefreshesTheRecentCallsTwoSecondsLater()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        // Reading the provider creates the notifier, and it has to exist to react to the call's
        // end; the reference itself is not used.
        RecentCallsNotifier &recents = f.container.read(recentCallsProvider);
        Q_UNUSED(recents);
        // No explicit connect() is needed: the load connects and brings the two call channels
        // checked below with it.
        QCoro::waitFor(f.container.read(conversationsProvider).loadPhoneNumbers());
        QVERIFY(f.subscribed("private-user.1.calls"));
        QVERIFY(f.subscribed("private-tenant.10.calls"));
        // Drops requests made while starting up, so that the single one counted below is the
        // refresh.
        f.standin.clearLog();
        QElapsedTimer clock;
        clock.start();
        f.pusher.publish("private-user.1.calls", "call.ended", QJsonObject { { "call_id", 1 } });
        QTRY_COMPARE_WITH_TIMEOUT(f.standin.requests("GET", ApiEndpoints::recentCalls).size(), 1, 5000);
        // The clock starts before the event is published, so it cannot read less than the real
        // delay; 1900 leaves 100 ms for an early timer.
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    }

    // Its subscription is still queued on the connection when the owner lets the service go:
    // nothing more reaches the servers (nor the owner's keychain).
    void aServiceLetGoStopsAtOnce()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        QCOMPARE(failureOf(f.webSocket().connect()), QString());
        // Nothing waits between this call and the invalidate, so the event loop has no chance to
        // send the subscription first.
        f.webSocket().subscribeToConversation(900);
        f.container.invalidate(messagingWebSocketProvider);
        // The connection must close although disconnect() was not called.
        QTRY_COMPARE_WITH_TIMEOUT(f.pusher.connectionCount(), 0, 3000);
        QTest::qWait(300);
        QCOMPARE(f.standin.requests("POST", ApiEndpoints::broadcastingAuth).size(), 0);
        QVERIFY(f.pusher.framesFromClients("pusher:subscribe").isEmpty());
    }

    void signOutLeavesNoChannelAndStopsAConnectUnderWay()
    {
        RealtimeFixture f;
        QVERIFY(f.signIn());
        QCoro::waitFor(f.container.read(conversationsProvider).loadPhoneNumbers());
        QVERIFY(f.subscribed("private-phone-number.7"));
        QCoro::waitFor(f.webSocket().disconnect());
        QCOMPARE(f.webSocket().state(), State::disconnected);
        QVERIFY(f.webSocket().channelNames().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.pusher.connectionCount(), 0, 3000);

        // A connect whose configuration is still on its way when sign-out comes opens nothing.
        standin::Fault slow;
        slow.path = ApiEndpoints::broadcastingConfig;
        // Keeps the configuration on its way long enough for the disconnect below to overtake it.
        slow.delay = std::chrono::milliseconds(300);
        f.standin.injectFault(slow);
        // Deliberately not waited for, so that it is still under way when disconnect() runs.
        f.webSocket().connect();
        QCoro::waitFor(f.webSocket().disconnect());
        // Well past the 300 ms delay, so the late configuration has arrived and had its chance to
        // open a connection.
        QTest::qWait(800);
        QCOMPARE(f.pusher.connectionCount(), 0);
        QCOMPARE(f.webSocket().state(), State::disconnected);
        f.webSocket().subscribeToPhoneNumber(7); // no client: not subscribed before the next connect
        QVERIFY(f.webSocket().channelNames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMessagingWebSocket)
#include "test_messaging_websocket.moc"
