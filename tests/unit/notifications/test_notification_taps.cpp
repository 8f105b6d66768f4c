/*
 * A payload travels from the fake plug-in's tapped signal through NotificationService to the fake
 * navigator, and the tests check where it ends up. Both fakes are shared with the services under
 * test, so a test changes a flag on the fake and reads its records afterwards. The plug-in, the
 * local service and the notification service live for the whole run, so their state carries over
 * from one test function to the next and the functions depend on their order. Only the navigator
 * and the retry interval are reset before each one.
 */
#include "fake_navigation.h"
#include "fake_notifications_plugin.h"
#include <olvex/test/settle.h>

#include "features/notifications/data/notification_payload.h"
#include "features/notifications/services/local_notification_service.h"
#include "features/notifications/services/notification_service.h"

#include "core/platform/platform.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using olvex::testing::failureOf;

using namespace olvex;
using namespace std::chrono_literals;

// Set-up, launch payload and taps of the desktop notifications, over a fake facility and a
// fake root navigator. The facility is set up once per process, so the cases before the
// first successful set-up come first.
class TestNotificationTaps : public QObject {
    Q_OBJECT

    platform::PluginRegistry m_registry;
    // Held here as well as in the registry, so that the tests can steer and inspect the same
    // object the service talks to.
    std::shared_ptr<FakeNotificationsPlugin> m_plugin = std::make_shared<FakeNotificationsPlugin>();
    ProviderContainer m_container;
    std::shared_ptr<LocalNotificationService> m_local;
    std::shared_ptr<FakeNavigation> m_navigation = std::make_shared<FakeNavigation>();
    // One for the run, as in the application: the first set-up's tap handler stays.
    std::unique_ptr<NotificationService> m_service;

    void tap(const QString &payload) { m_plugin->tap(payload); }

private slots:
    void initTestCase()
    {
        // The fake is registered before the local service is created, so the service has it to
        // work with from the start.
        m_registry.registerPlugin<platform::LocalNotifications>(m_plugin);
        Platform::setRegistry(&m_registry);
        m_local = createLocalNotificationService();
        m_service = std::make_unique<NotificationService>(m_container, nullptr, m_local, m_navigation);
    }

    // Runs before each test function and before each data row. It uses m_service, so the test that
    // destroys the service has to be the last one. The navigator is reset by assignment, which
    // keeps the object the service already holds. The short interval keeps the retry tests fast
    // and undoes the 500 ms that one of them sets.
    void init()
    {
        *m_navigation = FakeNavigation();
        m_service->setNavigationRetryInterval(5ms);
    }

    void showingBeforeSetUpShowsNothing()
    {
        QTest::ignoreMessage(QtWarningMsg, "LocalNotificationService not initialized, skipping");
        QCoro::waitFor(m_local->showMessageNotification("5", true, true, "hi", "Ann", "+15550100"));
        QVERIFY(m_plugin->shown.isEmpty());
    }

    // A facility that reports false must make the set-up fail before the launch payload is read.
    // The failed attempt must also leave the way open for another, which the next test function
    // makes.
    void facilityThatDoesNotStartFailsTheSetUp()
    {
        m_plugin->starts = false;
        QVERIFY(!failureOf(m_service->initializeForDesktop()).isNull());
        QCOMPARE(m_plugin->launchPayloadCalls, 0);
        // The plug-in is not reset by init(), so the flag has to be put back or the set-up in the
        // next function would fail too.
        m_plugin->starts = true;
    }

    // Each start of the shell runs the set-up; the facility and the launch payload are
    // dealt with once per process.
    void setUpOnceAndLaunchPayloadOnce()
    {
        m_plugin->launchedBy = notification_payload::newMessage("77");
        // The failed set-up before this has already used the counter, so the test compares with a
        // starting value. launchPayloadCalls was still 0 there and can be compared with 1
        // directly.
        const int initializeCalls = m_plugin->initializeCalls;
        QVERIFY(failureOf(m_service->initializeForDesktop()).isNull());
        QCOMPARE(m_navigation->visited, QStringList { "/messages/timeline/77" });
        // The second run succeeds without effect. If the launch payload were read again, the user
        // would be thrown back to conversation 77.
        QVERIFY(failureOf(m_service->initializeForDesktop()).isNull());
        QCOMPARE(m_plugin->initializeCalls, initializeCalls + 1);
        QCOMPARE(m_plugin->launchPayloadCalls, 1);
        QCOMPARE(m_navigation->visited, QStringList { "/messages/timeline/77" });
    }

    // The sender name is empty in the first call, so the number becomes the title, while the
    // second call has a name and shows it. The second argument ends up as the sound flag. The
    // expected size of 2 relies on no earlier function having shown anything.
    void messageNotificationIsShownUnderItsConversation()
    {
        QCoro::waitFor(m_local->showMessageNotification("5", false, true, "See you", "", "+15550100"));
        QCoro::waitFor(m_local->showMessageNotification("6", true, true, "Hello", "Ann Lee", "+15550101"));
        QCOMPARE(m_plugin->shown.size(), 2);
        const platform::NotificationRequest first = m_plugin->shown.at(0);
        QCOMPARE(first.id, notification_payload::notificationIdFor("5"));
        QCOMPARE(first.title, QStringLiteral("+15550100"));
        QCOMPARE(first.body, QStringLiteral("See you"));
        QCOMPARE(first.payload, notification_payload::newMessage("5"));
        QCOMPARE(first.sound, false);
        QCOMPARE(m_plugin->shown.at(1).title, QStringLiteral("Ann Lee"));
        QCOMPARE(m_plugin->shown.at(1).sound, true);
    }

    void tapNavigates_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("visited");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("new message") << notification_payload::newMessage("7")
                                     << QStringList { "/messages/timeline/7" } << false;
        // A conversation id may also arrive as a JSON number: 12 leads to the same kind of path as
        // the text "12" would.
        QTest::newRow("numeric conversation id") << R"({"type":"new_message","conversation_id":12})"
                                                 << QStringList { "/messages/timeline/12" } << false;
        QTest::newRow("new message without conversation")
            << R"({"type":"new_message","message_id":"3"})" << QStringList {} << false;
        QTest::newRow("new message with null conversation")
            << R"({"type":"new_message","conversation_id":null})" << QStringList {} << false;
        QTest::newRow("missed call") << notification_payload::missedCall(QStringLiteral("c-1"))
                                     << QStringList { "/recents" } << false;
        // A missed call leads to the list of recent calls whether or not it names the call, so a
        // null id is no obstacle.
        QTest::newRow("missed call without id")
            << notification_payload::missedCall(std::nullopt) << QStringList { "/recents" } << false;
        QTest::newRow("other type") << R"({"type":"voicemail"})" << QStringList {} << false;
        QTest::newRow("empty payload") << "" << QStringList {} << false;
        QTest::newRow("not JSON") << "conversation 7" << QStringList {} << true;
        QTest::newRow("JSON list") << R"(["new_message","7"])" << QStringList {} << true;
    }

    void tapNavigates()
    {
        QFETCH(QString, payload);
        QFETCH(QStringList, visited);
        QFETCH(bool, unreadable);
        // The expected message has to be announced before the tap. If it is then not printed,
        // QTest fails the row, so this also checks that the parse failure is logged.
        if (unreadable)
            QTest::ignoreMessage(
                QtCriticalMsg, QRegularExpression("^Failed to parse notification payload: .+"));
        tap(payload);
        // There is no waiting here: the signal is delivered directly, and with a ready navigator
        // the navigation is done before tap() returns.
        QCOMPARE(m_navigation->visited, visited);
    }

    void tapWaitsForTheNavigator()
    {
        m_navigation->ready = false;
        tap(notification_payload::missedCall(std::nullopt));
        // At 5 ms between looks, the navigator becomes ready after about six waits. The location
        // must be kept through them and be visited once.
        QTimer::singleShot(30ms, this, [this] { m_navigation->ready = true; });
        QTRY_COMPARE_WITH_TIMEOUT(m_navigation->visited, QStringList { "/recents" }, 2000);
        QVERIFY(m_navigation->looks > 1);
    }

    void tapGivesUpAfterTenRetries()
    {
        m_navigation->ready = false;
        QTest::ignoreMessage(QtWarningMsg, "Failed to navigate after all retries: /messages/timeline/4");
        tap(notification_payload::newMessage("4"));
        // The first look is not a retry, hence the + 1.
        QTRY_COMPARE_WITH_TIMEOUT(m_navigation->looks, NotificationService::navigationRetries + 1, 2000);
        // Fifty milliseconds is ten intervals, long enough for a retry too many to show up in the
        // count below.
        QTest::qWait(50);
        QCOMPARE(m_navigation->looks, NotificationService::navigationRetries + 1);
        QVERIFY(m_navigation->visited.isEmpty());
    }

    // Uses the long interval to check the spacing. The looks fall at about 0, 500 and 1000 ms, and
    // the navigator is ready from 600 ms on, so the third look is the first to succeed.
    void retriesAreHalfASecondApart()
    {
        m_service->setNavigationRetryInterval(500ms);
        m_navigation->ready = false;
        QElapsedTimer clock;
        clock.start();
        tap(notification_payload::missedCall(std::nullopt));
        QTimer::singleShot(600ms, this, [this] { m_navigation->ready = true; });
        QTRY_COMPARE_WITH_TIMEOUT(m_navigation->visited, QStringList { "/recents" }, 3000);
        QVERIFY2(clock.elapsed() >= 900,
            qPrintable(QString::number(clock.elapsed()))); // two waits, timers may fire early
        QCOMPARE(m_navigation->looks, 3);
    }

    void navigationFailureIsLogged()
    {
        // The navigator is ready but go() throws. The exception must end in a log line and not
        // travel out through the signal into the plug-in.
        m_navigation->refuses = true;
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression("^Navigation error for /recents: .*no such route"));
        tap(notification_payload::missedCall(std::nullopt));
        QVERIFY(m_navigation->visited.isEmpty());
    }

    void openingAConversationRemovesItsNotification()
    {
        // Earlier functions may have left entries, since the plug-in's records last for the whole
        // run.
        m_plugin->cancelled.clear();
        m_service->setActiveConversation(QStringLiteral("9"));
        QCOMPARE(m_service->activeConversationId(), std::optional<QString>("9"));
        // The id is derived from the conversation id in the same way as when the notification was
        // shown, which is how opening a conversation finds the right one without a stored list.
        QCOMPARE(m_plugin->cancelled, QList<int> { notification_payload::notificationIdFor("9") });
        m_service->setActiveConversation(std::nullopt);
        QVERIFY(!m_service->activeConversationId());
        // Leaving the conversation cancels nothing, so the count stays at the one from opening it.
        QCOMPARE(m_plugin->cancelled.size(), 1);
    }

    void openConversationRaisesNothing()
    {
        // The list still holds the notifications of an earlier test, so only the difference
        // counts.
        const qsizetype before = m_plugin->shown.size();
        m_service->setActiveConversation(QStringLiteral("9"));
        QCoro::waitFor(m_service->showIncomingMessageFromWebSocket("9", "hi", "Ann", "+15550100"));
        QCOMPARE(m_plugin->shown.size(), before);
    }

    // Last: a navigation still waiting when the service goes away must not touch it.
    void pendingRetryOutlivesNoService()
    {
        m_navigation->ready = false;
        tap(notification_payload::missedCall(std::nullopt));
        // Destroys the service while a retry is still due. The navigator is then made ready, so a
        // retry that ran anyway would record a visit, and 50 ms gives it ten times the interval to
        // do so.
        m_service.reset();
        m_navigation->ready = true;
        QTest::qWait(50);
        QVERIFY(m_navigation->visited.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNotificationTaps)
#include "test_notification_taps.moc"
