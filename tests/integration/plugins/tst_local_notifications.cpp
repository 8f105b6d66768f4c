/*
 * Drives FreedesktopNotifications over a private D-Bus, with a fake server on one connection and
 * the plug-in on another. Each case shows notifications through a Session, then reads what the
 * server recorded (calls, closed ids) or plays the user by sending an action or a close back. Two
 * kinds of id are in play: the request's own, which the caller picks and cancels by, and the
 * server's, which actions and closings carry. initialize() has to answer true before anything is
 * shown. The last two cases go without a Session to see how the plug-in fails when no server or no
 * bus is there.
 */
#include <fake_notification_server.h>
#include <freedesktop_notifications.h>
#include <olvex/test/log_capture.h>
#include <olvex/test/settle.h>
#include <private_bus.h>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using olvex::testing::failureOf;

using olvex::platform::NotificationRequest;
using olvex::plugins::FreedesktopNotifications;
using olvex::testing::FakeNotificationServer;
using olvex::testing::PrivateBus;

// The notification plug-in against a notification server on a private bus.
class TestLocalNotifications : public QObject {
    Q_OBJECT

    const QString remoteText = QStringLiteral("<img src=\"http://x/y\"> & <b>hi</b>");

    // The order of the members matters: the plug-in is destroyed first, then the server, and the
    // bus they both talk over last.
    struct Session {
        PrivateBus bus;
        FakeNotificationServer server;
        std::unique_ptr<FreedesktopNotifications> notifications;

        explicit Session(QStringList capabilities = { QStringLiteral("actions"), QStringLiteral("body") })
            : server(std::move(capabilities))
        {
            // On failure the constructor just returns and leaves notifications null. ready() then
            // answers false, so every case has to check it before calling show().
            if (!bus.isRunning() || !server.registerOn(bus.connect(QStringLiteral("server"))))
                return;
            notifications = std::make_unique<FreedesktopNotifications>(bus.connect(QStringLiteral("client")));
        }
        bool ready() { return notifications && QCoro::waitFor(notifications->initialize()); }
        // Returns the id the server gave the notification, not the one in the request. It is taken
        // from the last recorded call, so at least one Notify must have reached the server by the
        // time the task ends; constLast() on an empty list is not allowed.
        uint show(NotificationRequest request)
        {
            QCoro::waitFor(notifications->show(std::move(request)));
            return server.notifyCalls().constLast().id;
        }
    };

private slots:
    void notifyCarriesTextSoundAndTapAction_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("presentHint");
        QTest::addColumn<QString>("absentHint");
        QTest::newRow("with sound") << true << "sound-name"
                                    << "suppress-sound";
        QTest::newRow("silent") << false << "suppress-sound"
                                << "sound-name";
    }

    void notifyCarriesTextSoundAndTapAction()
    {
        QFETCH(bool, sound);
        QFETCH(QString, presentHint);
        QFETCH(QString, absentHint);
        Session session;
        QVERIFY(session.ready());

        session.show({ 7, QStringLiteral("Ann Lee"), QStringLiteral("See you at 5"),
            QStringLiteral("{\"type\":\"new_message\",\"conversation_id\":\"7\"}"), sound });

        QCOMPARE(session.server.notifyCalls().size(), 1);
        const auto call = session.server.notifyCalls().constFirst();
        QCOMPARE(call.appName, QStringLiteral("Olvex"));
        QCOMPARE(call.summary, QStringLiteral("Ann Lee"));
        QCOMPARE(call.body, QStringLiteral("See you at 5"));
        // Zero asks for a new notification; a repeated request id gives something else, see
        // sameIdReplacesAndCancelCloses().
        QCOMPARE(call.replacesId, 0u);
        // Actions are a flat list of key and label pairs, so one action makes two entries and the
        // key is at index 0.
        QVERIFY(call.actions.size() >= 2);
        QCOMPARE(call.actions.at(0), QStringLiteral("default"));
        QVERIFY(call.hints.contains(presentHint));
        QVERIFY(!call.hints.contains(absentHint));
        // Only suppress-sound is a flag. For sound-name the case checks that the hint is there,
        // not which sound it names.
        if (!sound)
            QCOMPARE(call.hints.value(presentHint).toBool(), true);
    }

    // Remote text must not become markup on servers that render it.
    void bodyIsEscapedOnlyWhereMarkupIsRendered_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("shownBody");
        // Without body-markup the server shows the text literally, so escaping it would put "&lt;"
        // before the user's eyes.
        QTest::newRow("plain server") << QStringList { "actions", "body" } << remoteText;
        QTest::newRow("markup server")
            << QStringList { "actions", "body", "body-markup" }
            << QStringLiteral("&lt;img src=&quot;http://x/y&quot;&gt; &amp; &lt;b&gt;hi&lt;/b&gt;");
    }

    void bodyIsEscapedOnlyWhereMarkupIsRendered()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, shownBody);
        Session session(capabilities);
        QVERIFY(session.ready());
        session.show({ 1, QStringLiteral("Bob"), remoteText, {}, true });
        QCOMPARE(session.server.notifyCalls().constLast().body, shownBody);
    }

    void clickGivesThatNotificationsPayload()
    {
        Session session;
        QVERIFY(session.ready());
        QSignalSpy tapped(session.notifications.get(), &FreedesktopNotifications::tapped);
        const uint first = session.show({ 1, "A", "one", "{\"conversation_id\":\"1\"}", true });
        const uint second = session.show({ 2, "B", "two", "{\"conversation_id\":\"2\"}", true });

        session.server.invokeAction(second, QStringLiteral("default"));
        QTRY_COMPARE_WITH_TIMEOUT(tapped.size(), 1, 5000);
        QCOMPARE(tapped.at(0).at(0).toString(), QStringLiteral("{\"conversation_id\":\"2\"}"));

        // Other actions, and notifications the plug-in did not show, are no taps.
        session.server.invokeAction(first, QStringLiteral("other"));
        // The sum is larger than either id, so it can match neither notification.
        session.server.invokeAction(first + second + 100, QStringLiteral("default"));
        // This valid click comes last on purpose: signals keep their order, so once its tap is in,
        // the two clicks before it have been handled as well.
        session.server.invokeAction(first, QStringLiteral("default"));
        QTRY_COMPARE_WITH_TIMEOUT(tapped.size(), 2, 5000);
        QCOMPARE(tapped.at(1).at(0).toString(), QStringLiteral("{\"conversation_id\":\"1\"}"));
    }

    void closedNotificationIsNoLongerTappable()
    {
        Session session;
        QVERIFY(session.ready());
        QSignalSpy tapped(session.notifications.get(), &FreedesktopNotifications::tapped);
        const uint closed = session.show({ 1, "A", "one", "p1", true });
        const uint open = session.show({ 2, "B", "two", "p2", true });

        session.server.closeByUser(closed);
        session.server.invokeAction(closed, QStringLiteral("default"));
        session.server.invokeAction(open, QStringLiteral("default")); // signals arrive in order
        QTRY_COMPARE_WITH_TIMEOUT(tapped.size(), 1, 5000);
        QCOMPARE(tapped.at(0).at(0).toString(), QStringLiteral("p2"));
    }

    void sameIdReplacesAndCancelCloses()
    {
        Session session;
        QVERIFY(session.ready());
        const uint shown = session.show({ 9, "A", "first", "p", true });
        session.show({ 9, "A", "second", "p", true });
        // The second call names the server's id of the first one, not the 9 both requests share.
        QCOMPARE(session.server.notifyCalls().constLast().replacesId, shown);

        QCoro::waitFor(session.notifications->cancel(9));
        QCOMPARE(session.server.closedIds(), QList<uint> { shown });
        QCoro::waitFor(session.notifications->cancel(9)); // already gone: nothing to ask
        QCOMPARE(session.server.closedIds().size(), 1);

        const uint a = session.show({ 1, "A", "a", "p", true });
        const uint b = session.show({ 2, "B", "b", "p", true });
        QCoro::waitFor(session.notifications->cancelAll());
        // The first entry is the closing of `shown` from above. The rest is sorted because the
        // order in which cancelAll() closes does not matter; the comparison with { a, b } relies
        // on the server handing out rising ids.
        QList<uint> closed = session.server.closedIds().mid(1);
        std::sort(closed.begin(), closed.end());
        QCOMPARE(closed, (QList<uint> { a, b }));
    }

    void withoutServerInitializeAnswersFalseQuickly()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        FreedesktopNotifications notifications(bus.connect(QStringLiteral("lonely")));
        // Debug output is switched on for the category, so the count of one line below also covers
        // messages at that level.
        olvex::testing::LogCapture log(
            QStringLiteral("olvex.platform.notifications.debug=true"), "olvex.platform.notifications");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!QCoro::waitFor(notifications.initialize()));
        // A D-Bus call left to its default timeout could take some 25 seconds; the limit shows
        // that the missing server is noticed without such a wait.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // Every sign-in tries again; the log tells it once, and what stands in for it.
        QVERIFY(!QCoro::waitFor(notifications.initialize()));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.text().startsWith("No desktop notification server (")
                && log.text().endsWith("): incoming calls ask for the window's attention instead"),
            qPrintable(log.text()));

        // show() is called although initialize() answered false. It has to fail with an error the
        // caller can see instead of ending as if all went well.
        const QString failure = failureOf(notifications.show({ 1, "A", "b", "p", true }));
        QVERIFY2(failure.startsWith("local_notifications: Notify failed"),
            "a notification nobody showed must not count as shown");
    }

    void withoutBusInitializeAnswersFalse()
    {
        // The socket path does not exist, so the connection is never established and initialize()
        // has to cope with a disconnected one.
        FreedesktopNotifications notifications(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus")));
        QVERIFY(!QCoro::waitFor(notifications.initialize()));
    }
};

QTEST_GUILESS_MAIN(TestLocalNotifications)
#include "tst_local_notifications.moc"
