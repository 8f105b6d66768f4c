#include "fake_navigation.h"
#include "signed_in_standin.h"
#include <olvex/test/settle.h>

#include "features/app_shell/sign_out/app_sign_out_steps.h"
#include "features/notifications/background/background_push_environment.h"
#include "features/notifications/background/push_background_handler.h"
#include "features/notifications/data/push_token_api.h"
#include "features/notifications/services/local_notification_service.h"
#include "features/notifications/services/notification_service.h"
#include "features/settings/presentation/providers/settings_controller.h"

#include <fake_notification_server.h>
#include <freedesktop_notifications.h>
#include <private_bus.h>

#include <QCoroTask>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using olvex::testing::failureOf;

using namespace olvex;
using testing::FakeNotificationServer;
using testing::NotifyCall;
using testing::PrivateBus;

// Desktop notifications from an inbound message to the notification server (a fake one on
// a private bus) and back as a tap; push unregistration against the stand-in. The facility
// is set up once per process, so one service and one server serve every case.
class TestDesktopNotifications : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    FakeNotificationServer m_server;
    SignedInStandin m_env;
    std::shared_ptr<FakeNavigation> m_navigation = std::make_shared<FakeNavigation>();
    // Declared last, so it is destroyed first, ahead of the environment, server and bus it was
    // built on.
    std::unique_ptr<NotificationService> m_service;

    ProviderContainer &container() { return *m_env.container; }
    NotificationService &service() { return *m_service; }

    // Sends one message and returns the notification it caused. A default NotifyCall comes back
    // unless exactly one call was added, so callers read an id of 0 as nothing shown; the server's
    // log is not cleared between cases, hence the count taken beforehand.
    NotifyCall message(const QString &conversationId, const QString &name = QStringLiteral("Ann Lee"),
        const QString &number = QStringLiteral("+15550100"))
    {
        const qsizetype before = m_server.notifyCalls().size();
        QCoro::waitFor(service().showIncomingMessageFromWebSocket(
            conversationId, QStringLiteral("See you at 5"), name, number));
        if (m_server.notifyCalls().size() != before + 1)
            return {};
        return m_server.notifyCalls().constLast();
    }

    // Collects the device_id of each logged unregister request in order. The log is cleared before
    // each case, so the list's size is the number of requests this case made.
    QStringList postedDeviceIds()
    {
        QStringList ids;
        for (const auto &request : m_env.standin.requests("POST", "/api/v1/mobile/devices/unregister"))
            ids.append(QJsonDocument::fromJson(request.body).object().value("device_id").toString());
        return ids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.isRunning());
        // The server takes its place on the bus before the client plug-in connects, and the
        // plug-in is registered before the service that shows notifications through it is read
        // from the container.
        QVERIFY(m_server.registerOn(m_bus.connect(QStringLiteral("server"))));
        QVERIFY(m_env.start());
        m_env.registry.registerPlugin<platform::LocalNotifications>(
            std::make_shared<plugins::FreedesktopNotifications>(m_bus.connect(QStringLiteral("client"))));
        m_service
            = std::make_unique<NotificationService>(container(), container().readShared(pushTokenApiProvider),
                container().readShared(localNotificationServiceProvider), m_navigation);
        QVERIFY(failureOf(service().initializeForDesktop()).isNull());
    }

    // Puts a fresh value into the existing FakeNavigation instead of replacing the pointer,
    // because the service holds the pointer it was built with and would go on recording into the
    // old object. Dropping the stored device id and the settings state keeps one case's id or
    // loaded preferences from deciding the next one's result.
    void init()
    {
        *m_navigation = FakeNavigation();
        m_env.standin.clearLog();
        m_env.keychain->failing = false;
        m_env.keychain->items.remove(QString::fromLatin1(SecureStorageService::deviceIdKey));
        container().invalidate(settingsProvider);
    }

    void messageNotificationShowsSenderTextAndSound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("soundOff");
        QTest::addColumn<QString>("summary");
        // Holds the key of a hint, not its value: the test only asks whether the hint is present.
        QTest::addColumn<QString>("soundHint");
        QTest::newRow("preferences not loaded") << "Ann Lee" << false << "Ann Lee"
                                                << "sound-name";
        // With an empty name the summary falls back to the number, here the default argument of
        // message().
        QTest::newRow("sender without a name") << "" << false << "+15550100"
                                               << "sound-name";
        QTest::newRow("sound preference off") << "Ann Lee" << true << "Ann Lee"
                                              << "suppress-sound";
    }

    void messageNotificationShowsSenderTextAndSound()
    {
        QFETCH(QString, name);
        QFETCH(bool, soundOff);
        QFETCH(QString, soundHint);
        if (soundOff)
            QVERIFY(QCoro::waitFor(container()
                                       .read(settingsProvider)
                                       .updatePreferences(QJsonObject {
                                           { "notifications", QJsonObject { { "sound", false } } } })));

        // The notification is taken first and checked only after the sound preference is restored,
        // since a failing check returns from the function at once and would leave sound off for
        // later cases.
        const NotifyCall call = message(QStringLiteral("10"), name);
        if (soundOff) // leave the account as the other cases expect it
            QCoro::waitFor(container()
                               .read(settingsProvider)
                               .updatePreferences(
                                   QJsonObject { { "notifications", QJsonObject { { "sound", true } } } }));
        QVERIFY(call.id != 0);
        QTEST(call.summary, "summary");
        QCOMPARE(call.body, QStringLiteral("See you at 5"));
        QVERIFY(call.hints.contains(soundHint));
        // The actions list alternates keys and labels, so entry 0 is a key; it is the one the tap
        // cases invoke.
        QCOMPARE(call.actions.value(0), QStringLiteral("default"));
    }

    void messagesOfOneConversationShareOneNotification()
    {
        const NotifyCall first = message(QStringLiteral("20"));
        const NotifyCall second = message(QStringLiteral("20"));
        // The second call names the first one's id as the notification to replace, so the server
        // updates it instead of stacking another.
        QCOMPARE(second.replacesId, first.id);
        const NotifyCall other = message(QStringLiteral("21"));
        QVERIFY(other.id != first.id);
        QVERIFY(other.replacesId != first.id);
    }

    void openConversationIsQuietAndLosesItsNotification()
    {
        const NotifyCall shown = message(QStringLiteral("30"));
        service().setActiveConversation(QStringLiteral("30"));
        // Closing travels over the bus, so the server learns of it some time after
        // setActiveConversation returns.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.closedIds().contains(shown.id), 5000);
        QCOMPARE(message(QStringLiteral("30")).id, 0u);
        QVERIFY(message(QStringLiteral("31")).id != 0); // only that conversation is quiet
        // The service is shared, so the active conversation has to be cleared or it would stay
        // quiet in later cases too.
        service().setActiveConversation(std::nullopt);
        QVERIFY(message(QStringLiteral("30")).id != 0);
    }

    void tapOnMessageOpensItsTimeline()
    {
        const NotifyCall shown = message(QStringLiteral("40"));
        m_server.invokeAction(shown.id, QStringLiteral("default"));
        // Comparing the whole list also fails if one tap navigates twice.
        QTRY_COMPARE_WITH_TIMEOUT(m_navigation->visited, QStringList { "/messages/timeline/40" }, 5000);
    }

    // The background handler's missed-call notification, shown through the same facility;
    // its tap waits for the root navigator.
    void tapOnMissedCallOpensRecentsOnceTheNavigatorExists()
    {
        PlatformBackgroundPushEnvironment environment;
        // Expected messages must be announced before the code that logs them runs, and the case
        // fails if one does not appear. The second text has *** in the caller's place, so a log
        // line that printed the name Ann would not match.
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression("^Background: Could not initialize push messaging: "));
        QTest::ignoreMessage(QtInfoMsg, "Background: Missed call notification shown for *** ()");
        const qsizetype before = m_server.notifyCalls().size();
        QCoro::waitFor(pushBackgroundHandler(
            PushMessage { { { "type", "missed_call" }, { "call_uuid", "m-7" }, { "caller_name", "Ann" } },
                std::nullopt },
            environment));
        QCOMPARE(m_server.notifyCalls().size(), before + 1);
        const NotifyCall missed = m_server.notifyCalls().constLast();
        QCOMPARE(missed.summary, QStringLiteral("Ann"));

        // The navigator is made unavailable before the tap. Two looks prove that the tap is
        // retried and not dropped after the first miss; nothing may be visited until ready turns
        // true, and then the waiting tap goes through once.
        m_navigation->ready = false;
        m_server.invokeAction(missed.id, QStringLiteral("default"));
        QTRY_VERIFY_WITH_TIMEOUT(m_navigation->looks >= 2, 5000);
        QVERIFY(m_navigation->visited.isEmpty());
        m_navigation->ready = true;
        QTRY_COMPARE_WITH_TIMEOUT(m_navigation->visited, QStringList { "/recents" }, 5000);
    }

    // No id is stored at the start, so the first call has to create one: the prefix olvex- and a
    // version 4 UUID, recognisable by the 4 opening its third group and 8, 9, a or b opening the
    // fourth. The second call must post the same id.
    void unregisterCreatesTheDeviceIdOnceAndKeepsIt()
    {
        QVERIFY(failureOf(service().unregister()).isNull());
        const QString stored
            = m_env.keychain->items.value(QString::fromLatin1(SecureStorageService::deviceIdKey));
        QVERIFY2(
            QRegularExpression("^olvex-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                .match(stored)
                .hasMatch(),
            qPrintable(stored));
        QVERIFY(failureOf(service().unregister()).isNull());
        QCOMPARE(postedDeviceIds(), (QStringList { stored, stored }));
    }

    void unregisterUsesTheStoredDeviceId_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("stored id") << "olvex-5f0c7a4e-2a51-4c3e-9b7d-0e6f1d2c3b4a" << true;
        // The surrounding blanks belong to the id: it is posted exactly as stored, not trimmed. A
        // value of blanks alone counts as no id and is replaced.
        QTest::newRow("id of another form is still kept") << "  legacy-device  " << true;
        QTest::newRow("only blanks") << "   " << false;
        QTest::newRow("empty") << "" << false;
    }

    void unregisterUsesTheStoredDeviceId()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        m_env.keychain->items.insert(QString::fromLatin1(SecureStorageService::deviceIdKey), stored);
        QVERIFY(failureOf(service().unregister()).isNull());
        const QStringList posted = postedDeviceIds();
        QCOMPARE(posted.size(), 1);
        if (kept) {
            QCOMPARE(posted.first(), stored);
        } else {
            QVERIFY(posted.first().startsWith("olvex-"));
            // The replacement must be written back as well as posted, or the next call would
            // create yet another id.
            QCOMPARE(m_env.keychain->items.value(QString::fromLatin1(SecureStorageService::deviceIdKey)),
                posted.first());
        }
    }

    void refusedUnregisterIsLoggedNotRaised()
    {
        standin::Fault fault;
        fault.path = QStringLiteral("/api/v1/mobile/devices/unregister");
        fault.status = 500;
        m_env.standin.injectFault(fault);
        // A refusal by the server shows up only in the log; unregister itself completes normally,
        // which failureOf answers with a null string.
        QTest::ignoreMessage(QtCriticalMsg,
            QRegularExpression("^Failed to unregister push token: AppException\\(SERVER_ERROR\\)"));
        QVERIFY(failureOf(service().unregister()).isNull());
    }

    void unreadableKeychainReachesTheCaller()
    {
        m_env.keychain->failing = true;
        // Unlike a server refusal, a keychain error is passed on, and it comes before any request
        // is sent because the id is needed for the body.
        QVERIFY(failureOf(service().unregister()).contains("keychain is locked"));
        QVERIFY(postedDeviceIds().isEmpty());
    }

    // Sign-out's own list reaches this feature: the device leaves push before the server is
    // told, and the settings state starts afresh afterwards.
    void signOutUnregistersThisDeviceAndResetsSettings()
    {
        // Loads preferences first, so that their absence at the end is the work of the reset steps
        // and not simply the initial state.
        QCoro::waitFor(container().read(settingsProvider).loadPreferences());
        QVERIFY(container().read(settingsProvider).state().preferences);
        const SignOutSteps steps = appSignOutSteps(container());
        for (const SignOutStep &step : steps.beforeServer)
            failureOf(step.run()); // steps of features not built here may fail; sign-out skips them
        // One request over the whole list of steps, carrying the id now in the keychain.
        QCOMPARE(postedDeviceIds().size(), 1);
        QCOMPARE(postedDeviceIds().first(),
            m_env.keychain->items.value(QString::fromLatin1(SecureStorageService::deviceIdKey)));
        for (const SignOutStep &step : steps.resets)
            failureOf(step.run());
        QVERIFY(!container().read(settingsProvider).state().preferences);
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktop_notifications.moc"
