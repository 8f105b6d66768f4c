/*
 * Push messages are given to pushBackgroundHandler() together with a fake environment that records
 * calls and notifications and can fail on request. run() carries one message through the handler
 * to its end, after which a test reads the records. Each test builds a fresh environment, so
 * unlike a long-lived service nothing carries over and the order of the tests is free. Where the
 * outcome is only a console line, the line is announced to QTest before run(), and its absence
 * fails the test.
 */
#include "features/notifications/background/background_push_environment.h"
#include "features/notifications/background/push_background_handler.h"
#include "features/notifications/data/notification_payload.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace olvex;

namespace {

// The push platform, keychain, call presentation and notification facility as a test
// plays them; each can be told to fail.
class FakeEnvironment : public BackgroundPushEnvironment {
public:
    // The default is a signed-in user with all parts working, so a test sets only what it wants to
    // differ.
    std::optional<QString> authToken = QStringLiteral("token");
    bool keychainFails = false;
    bool activeCallsFail = false;
    bool presentationFails = false;
    bool notificationsFail = false;
    QList<ActiveCall> active;

    int pushInitializations = 0;
    QList<IncomingCall> shownCalls;
    QStringList endedCalls;
    QList<platform::NotificationRequest> notifications;

    QCoro::Task<void> ensurePushAppInitialized() override
    {
        ++pushInitializations;
        co_return;
    }
    QCoro::Task<std::optional<QString>> readAuthToken() override
    {
        // Thrown inside a coroutine, the exception is kept in the task and comes out where the
        // handler awaits it, just as a real asynchronous failure would.
        if (keychainFails)
            throw std::runtime_error("keychain locked");
        co_return authToken;
    }
    QCoro::Task<QList<ActiveCall>> activeCalls() override
    {
        if (activeCallsFail)
            throw std::runtime_error("no call service");
        co_return active;
    }
    QCoro::Task<void> showIncomingCall(IncomingCall call) override
    {
        // One flag covers both showing and ending a call, because a platform without call
        // presentation can do neither. The call is recorded after the check, so a failed attempt
        // leaves no trace in shownCalls.
        if (presentationFails)
            throw std::runtime_error("call_presentation: not available on this platform");
        shownCalls.append(call);
        co_return;
    }
    QCoro::Task<void> endCall(QString id) override
    {
        if (presentationFails)
            throw std::runtime_error("call_presentation: not available on this platform");
        endedCalls.append(id);
        co_return;
    }
    QCoro::Task<void> showNotification(platform::NotificationRequest request) override
    {
        if (notificationsFail)
            throw std::runtime_error("facility refused");
        notifications.append(request);
        co_return;
    }
};

// Blocks until the handler has finished, so the records can be read straight afterwards. The
// optional body is the text of the push notification itself, separate from a "body" key in the
// data.
void run(const QVariantMap &data, FakeEnvironment &env, std::optional<QString> body = std::nullopt)
{
    QCoro::waitFor(pushBackgroundHandler(PushMessage { data, std::move(body) }, env));
}

} // namespace

// The background push handler dispatches on "type" and never fails: every branch ends in
// one console line.
class TestPushBackgroundHandler : public QObject {
    Q_OBJECT
private slots:
    void incomingCallIsPresentedWithItsData()
    {
        FakeEnvironment env;
        QTest::ignoreMessage(QtInfoMsg, "Background: Incoming call shown: c-1");
        // The push names the call twice, as c-1 and as 77. The call_uuid is the one that is shown
        // and logged.
        run({ { "type", "incoming_call" }, { "call_uuid", "c-1" }, { "call_id", "77" },
                { "caller_name", "Ann" }, { "caller_number", "+15550100" } },
            env);
        QCOMPARE(env.pushInitializations, 1);
        QCOMPARE(env.shownCalls.size(), 1);
        const auto call = env.shownCalls.first();
        QCOMPARE(call.id, QStringLiteral("c-1"));
        QCOMPARE(call.callerName, QStringLiteral("Ann"));
        QCOMPARE(call.appName, QStringLiteral("Olvex"));
        QCOMPARE(call.handle, QStringLiteral("+15550100"));
        QCOMPARE(call.ringMs, 30000);
        QCOMPARE(call.acceptText, QStringLiteral("Accept"));
        QCOMPARE(call.declineText, QStringLiteral("Decline"));
        // The id is stored under both keys. These are the same keys that the check for calls
        // already shown reads from an active call, so a repeated push can be matched.
        QCOMPARE(call.extra, (QVariantMap { { "call_uuid", "c-1" }, { "server_call_uuid", "c-1" } }));
    }

    void incomingCallDefaults()
    {
        FakeEnvironment env;
        // The id is generated in this case and differs on each run, so only the start of the line
        // can be matched.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Background: Incoming call shown: "));
        run({ { "type", "incoming_call" } }, env);
        QCOMPARE(env.shownCalls.size(), 1);
        // A push without any identifier still needs an id for the call. The pattern accepts a
        // random UUID in lower case without braces: the third group starts with the version digit
        // 4 and the fourth with a variant digit from 8 to b.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(env.shownCalls.first().id)
                    .hasMatch());
        QCOMPARE(env.shownCalls.first().callerName, QStringLiteral("Unknown"));
        QCOMPARE(env.shownCalls.first().handle, QString());
    }

    void incomingCallNeedsAStoredSession_data()
    {
        // A QVariant can say three things here: a token, an empty token and, when it is invalid,
        // no token at all. A QString column would blur the last two.
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<bool>("keychainFails");
        QTest::addColumn<bool>("shown");
        QTest::newRow("token stored") << QVariant("t") << false << true;
        QTest::newRow("no token") << QVariant() << false << false;
        // An empty token counts as signed out, the same as a missing one.
        QTest::newRow("empty token") << QVariant("") << false << false;
        // A keychain that cannot be read, for instance while it is locked, does not prove that the
        // user is signed out. Missing a real call would be worse than showing one, so the call is
        // presented.
        QTest::newRow("unreadable keychain counts as signed in") << QVariant() << true << true;
    }

    void incomingCallNeedsAStoredSession()
    {
        QFETCH(QVariant, token);
        QFETCH(bool, keychainFails);
        QFETCH(bool, shown);
        FakeEnvironment env;
        env.authToken = token.isValid() ? std::optional<QString>(token.toString()) : std::nullopt;
        env.keychainFails = keychainFails;
        // Announced only for the rows that skip the call, because QTest would fail the others for
        // a line that never comes.
        if (!shown)
            QTest::ignoreMessage(
                QtInfoMsg, "Background: No auth token stored, skipping incoming call notification");
        run({ { "type", "incoming_call" }, { "call_uuid", "c-2" } }, env);
        QCOMPARE(env.shownCalls.size(), shown ? 1 : 0);
    }

    // The push is for call c-3, also known as 77, and one call is already active. The rows vary
    // how that active call is identified, and a match on any of the accepted fields must suppress
    // a second ringing screen.
    void callAlreadyShownIsSkipped_data()
    {
        QTest::addColumn<QString>("activeId");
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("same id") << "c-3" << QVariantMap {} << true;
        QTest::newRow("extra call_uuid") << "x" << QVariantMap { { "call_uuid", "c-3" } } << true;
        QTest::newRow("extra server_call_uuid")
            << "x" << QVariantMap { { "server_call_uuid", "c-3" } } << true;
        // When call_uuid is present it settles the matter. It says "other", so the matching
        // server_call_uuid is not consulted and the call is shown.
        QTest::newRow("call_uuid wins over server_call_uuid")
            << "x" << QVariantMap { { "call_uuid", "other" }, { "server_call_uuid", "c-3" } } << false;
        // The active call goes by the number 77, which matches the push's call_id and not its
        // call_uuid.
        QTest::newRow("push call_id") << "77" << QVariantMap {} << true;
        QTest::newRow("another call") << "x" << QVariantMap { { "call_uuid", "y" } } << false;
    }

    void callAlreadyShownIsSkipped()
    {
        QFETCH(QString, activeId);
        QFETCH(QVariantMap, extra);
        QFETCH(bool, skipped);
        FakeEnvironment env;
        env.active = { { activeId, extra } };
        run({ { "type", "incoming_call" }, { "call_uuid", "c-3" }, { "call_id", "77" } }, env);
        QCOMPARE(env.shownCalls.isEmpty(), skipped);
    }

    // All three facilities fail and each message type is sent once. The test passes if the
    // expected lines are printed and no run() throws.
    void failuresArePrintedNeverRaised()
    {
        FakeEnvironment env;
        env.activeCallsFail = true;
        env.presentationFails = true;
        env.notificationsFail = true;
        // Two lines come from one push. Failing to list the active calls is noted and the handler
        // goes on to present the call, and only then does the presentation fail with the second
        // line.
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression("^Background: Could not check active calls: .*no call service"));
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(
                "^Background handler error \\(may be plugin issue\\): .*not available on this platform"));
        run({ { "type", "incoming_call" }, { "call_uuid", "c-4" } }, env);
        // Announced just before the run that prints it, so each line is tied to its message type.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Failed to end call in background: "));
        run({ { "type", "call_ended" }, { "call_id", "c-4" } }, env);
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression("^Background: Failed to show missed call notification: .*facility refused"));
        run({ { "type", "missed_call" } }, env);
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression("^Background: Failed to show SMS notification: .*facility refused"));
        run({ { "type", "new_message" }, { "conversation_id", "5" } }, env);
    }

    // The lines are printed in release builds too: the numbers and names in them are masked.
    void printedLinesMaskNumbers_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("line");
        // The name is replaced whole, and +15550100 keeps its plus sign and loses its digits.
        QTest::newRow("missed call") << QVariantMap { { "type", "missed_call" }, { "caller_name", "Ann" },
            { "caller_number", "+15550100" } }
                                     << "Background: Missed call notification shown for *** (+***)";
        // The call identifier is a run of ten digits and could be a telephone number, so it is
        // masked too. An identifier such as c-1 is printed as it is.
        QTest::newRow("incoming call") << QVariantMap { { "type", "incoming_call" },
            { "call_uuid", "2125550100" }, { "caller_number", "+15550100" } }
                                       << "Background: Incoming call shown: ***";
        // The two digits of the conversation id are too few for a telephone number, so the line
        // stays useful for finding the conversation.
        QTest::newRow("short numbers kept") << QVariantMap { { "type", "new_message" },
            { "conversation_id", "41" }, { "sender_number", "+15550100" } }
                                            << "Background: SMS notification shown for conversation 41";
    }
    void printedLinesMaskNumbers()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, line);
        FakeEnvironment env;
        // The comparison is exact, so a number that is left unmasked makes the line differ and the
        // row fail.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
        run(data, env);
    }

    void callEndedEndsTheNamedCall()
    {
        FakeEnvironment env;
        // The three runs go down the order of preference: call_uuid wins over call_id, call_id is
        // used when it stands alone, and with neither no call is ended. That leaves two entries
        // from three messages.
        run({ { "type", "call_ended" }, { "call_uuid", "c-5" }, { "call_id", "99" } }, env);
        run({ { "type", "call_ended" }, { "call_id", "99" } }, env);
        run({ { "type", "call_ended" } }, env);
        QCOMPARE(env.endedCalls, (QStringList { "c-5", "99" }));
    }

    void missedCallNotification_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("payload");
        // With a name, the title is the name and the number goes into the body. Without one, as in
        // the next row, the number moves up into the title and is not repeated in the body.
        QTest::newRow("named caller")
            << QVariantMap { { "type", "missed_call" }, { "call_uuid", "m-1" }, { "caller_name", "Ann" },
                   { "caller_number", "+15550100" } }
            << "Ann"
            << "Missed call from +15550100" << notification_payload::missedCall(QStringLiteral("m-1"));
        // There is no call_uuid, so the payload takes the call_id m-2 in its place.
        QTest::newRow("number only") << QVariantMap { { "type", "missed_call" }, { "call_id", "m-2" },
            { "caller_number", "+15550101" } }
                                     << "+15550101"
                                     << "Missed call"
                                     << notification_payload::missedCall(QStringLiteral("m-2"));
        // Without either identifier the notification is still shown, and its payload carries a
        // null call_uuid.
        QTest::newRow("no id") << QVariantMap { { "type", "missed_call" }, { "caller_number", "+15550102" } }
                               << "+15550102"
                               << "Missed call" << notification_payload::missedCall(std::nullopt);
    }

    void missedCallNotification()
    {
        QFETCH(QVariantMap, data);
        FakeEnvironment env;
        run(data, env);
        QCOMPARE(env.notifications.size(), 1);
        const auto n = env.notifications.first();
        QTEST(n.title, "title");
        QTEST(n.body, "body");
        QTEST(n.payload, "payload");
        // The exact id is checked only when the push has a call_uuid. For the other rows the test
        // asks no more than that the id is not negative.
        if (data.contains("call_uuid"))
            QCOMPARE(n.id, notification_payload::notificationIdFor(data.value("call_uuid").toString()));
        QVERIFY(n.id >= 0);
    }

    void newMessageNotification_data()
    {
        QTest::addColumn<QVariantMap>("data");
        // An invalid QVariant means that the push came without a notification body, which differs
        // from a body that is empty.
        QTest::addColumn<QVariant>("notificationBody");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // The message_id is a number here while the other values are texts, which checks that the
        // handler accepts both.
        const QVariantMap full { { "type", "new_message" }, { "conversation_id", "41" },
            { "sender_name", "Ann" }, { "sender_number", "+15550100" }, { "body", "data body" },
            { "message_id", 900 }, { "phone_number_id", "3" } };
        // Both bodies are present in this row, and the one from the push itself wins over the one
        // in the data.
        QTest::newRow("notification body first") << full << QVariant("push body") << "Ann"
                                                 << "push body";
        QTest::newRow("data body") << full << QVariant() << "Ann"
                                   << "data body";
        // With no name, no text and no further ids, the number serves as title, the body is the
        // fixed "New message", and the payload carries nulls.
        QVariantMap bare { { "type", "new_message" }, { "conversation_id", "41" },
            { "sender_number", "+15550100" } };
        QTest::newRow("defaults") << bare << QVariant() << "+15550100"
                                  << "New message";
    }

    void newMessageNotification()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QVariant, notificationBody);
        FakeEnvironment env;
        run(data, env,
            notificationBody.isValid() ? std::optional<QString>(notificationBody.toString()) : std::nullopt);
        QCOMPARE(env.notifications.size(), 1);
        const auto n = env.notifications.first();
        QTEST(n.title, "title");
        QTEST(n.body, "body");
        // The id comes from the conversation and not from the message. It is the same id that is
        // cancelled when the conversation is opened, so notifications raised in the background can
        // be removed that way as well.
        QCOMPARE(n.id, notification_payload::notificationIdFor("41"));
        // toString() turns the number 900 into the text "900", so the expected payload holds a
        // quoted string. A missing key stays nullopt and appears as null.
        const auto messageId = data.contains("message_id")
            ? std::optional<QString>(data.value("message_id").toString())
            : std::nullopt;
        const auto lineId = data.contains("phone_number_id")
            ? std::optional<QString>(data.value("phone_number_id").toString())
            : std::nullopt;
        QCOMPARE(n.payload, notification_payload::newMessage("41", messageId, lineId));
    }

    // Without a conversation there would be no place for a tap to lead to and no key for the id,
    // so the message is dropped even though it has a text.
    void newMessageWithoutConversationIsSkipped()
    {
        FakeEnvironment env;
        QTest::ignoreMessage(QtInfoMsg, "Background: new_message missing conversation_id, skipping");
        run({ { "type", "new_message" }, { "body", "x" } }, env);
        QVERIFY(env.notifications.isEmpty());
    }

    void otherTypesAreIgnored()
    {
        FakeEnvironment env;
        run({ { "type", "voicemail" } }, env);
        // An empty map has no "type" at all and must be ignored in the same way as an unknown
        // type.
        run({}, env);
        QVERIFY(env.notifications.isEmpty() && env.shownCalls.isEmpty() && env.endedCalls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPushBackgroundHandler)
#include "test_push_background_handler.moc"
