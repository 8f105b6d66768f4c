// The laptop sleeps: the application's process is stopped (SIGSTOP) while the servers run on,
// then continued. Telephony: its registration runs out at the SIP server; within 10 s the phone
// can be called again, a call that rang and was given up during the sleep leaves no ghost behind,
// and the overdue timers do not fire a burst of requests. Messaging: what was sent to the user
// during the sleep shows in the conversation list with its unread count within 10 s, whether the
// real-time server kept the connection or dropped it meanwhile.
#include "phone.h"
#include "realtime_fixture.h"

#include <olvex/test/call_peers.h>
#include <olvex/test/scenario_report.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <limits>

using namespace olvex;
using namespace olvex::testing;

namespace {

// The stopped application, as its output tells (see suspended_phone.cpp, messaging_phone.cpp).
struct SuspendedPhone {
    QProcess process;
    QStringList lines;
    QList<qint64> at; // ms on `clock` when each line arrived
    QElapsedTimer clock;

    SuspendedPhone()
    {
        clock.start();
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
            while (process.canReadLine()) {
                lines.append(QString::fromLatin1(process.readLine()).trimmed());
                at.append(clock.elapsed());
            }
        });
    }
    ~SuspendedPhone()
    {
        ::kill(pid_t(process.processId()), SIGCONT);
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    int count(const QString &line, qint64 since = 0, qint64 until = std::numeric_limits<qint64>::max()) const
    {
        int n = 0;
        for (qsizetype i = 0; i < lines.size(); ++i)
            n += lines[i] == line && at[i] >= since && at[i] < until ? 1 : 0;
        return n;
    }
    bool ringing() const { return count("incoming") > count("ended"); }
    void signal(int sig) { ::kill(pid_t(process.processId()), sig); }
};

} // namespace

class TestSuspendResume : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;
    QList<IceServerEntry> m_ice;

private slots:
    void initTestCase()
    {
        OLVEX_START_CALL_PEERS(m_peers);
        m_ice = { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
    }

    void reachableSoonAfterContinuingWithoutGhostsOrBursts_data()
    {
        QTest::addColumn<int>("stoppedMs");
        QTest::addColumn<int>("expiryMs");
        QTest::addColumn<int>("keepAliveMs");
        // Longer than the registration and several keep-alive rounds: everything is overdue at once.
        QTest::newRow("stopped 12 s, registration expired") << 12000 << 4000 << 2000;
    }
    void reachableSoonAfterContinuingWithoutGhostsOrBursts()
    {
        QFETCH(int, stoppedMs);
        QFETCH(int, expiryMs);
        QFETCH(int, keepAliveMs);
        ScenarioReport report(QStringLiteral("suspend and resume, %1").arg(QTest::currentDataTag()));
        SuspendedPhone bob;
        bob.process.start(QStringLiteral(OLVEX_SUSPENDED_PHONE_PATH),
            { m_peers.kamailio.webSocketUrl().toString(), "bob", test::KamailioServer::user("bob").password,
                m_peers.stunUrl(), QString::number(expiryMs), QString::number(keepAliveMs) });
        QVERIFY(bob.process.waitForStarted(5000));
        const QString registered = QStringLiteral("status %1").arg(int(SipConnectionStatus::Registered));
        QTRY_VERIFY_WITH_TIMEOUT(bob.count(registered) > 0, 15000);
        Phone alice(QStringLiteral("alice"), 660, m_ice);
        alice.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::user("alice").password,
            test::KamailioServer::domain);
        QTRY_COMPARE_WITH_TIMEOUT(alice.service->status(), SipConnectionStatus::Registered, 10000);

        bob.signal(SIGSTOP);
        // While Bob sleeps, Carol rings him and gives up (her call ends only when his answer to
        // the cancel comes, after he wakes).
        Phone carol(QStringLiteral("carol"), 550, m_ice);
        carol.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::user("carol").password,
            test::KamailioServer::domain);
        QTRY_COMPARE_WITH_TIMEOUT(carol.service->status(), SipConnectionStatus::Registered, 5000);
        auto unanswered = carol.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QTest::qWait(2000);
        carol.service->hangupCurrentCall(486);
        QTest::qWait(stoppedMs - 2000 - 500);
        const qsizetype linesBefore = bob.lines.size();
        bob.signal(SIGCONT);
        const qint64 continued = bob.clock.elapsed();
        report.faultEnded();

        // No ghost: whatever the sleep left queued has ended within a moment.
        QTest::qWait(2000);
        QVERIFY2(!bob.ringing(), "a call given up during the sleep still rings");

        // Reachable again: Alice's call rings Bob.
        bool reached = false;
        while (!reached && bob.clock.elapsed() - continued < 10000) {
            const int rung = bob.count("incoming");
            auto probe = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
            reached = QTest::qWaitFor([&] { return bob.count("incoming") > rung; }, 2000);
            if (reached) {
                report.recovered();
                bob.process.write("d");
            } else {
                alice.service->hangupCurrentCall(486);
            }
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 10000);
        }
        QVERIFY2(reached, "not reachable within 10 s of continuing");
        QTRY_VERIFY_WITH_TIMEOUT(!bob.ringing(), 5000);

        // The overdue refresh ran once, not once per missed period (the next is due only after 3 s).
        const int registers = bob.count("sent REGISTER", continued, continued + 1500);
        qInfo("after continuing: %d REGISTER sent, output %s", registers,
            qPrintable(bob.lines.mid(linesBefore).join(QLatin1String(", "))));
        QVERIFY2(registers <= 2, qPrintable(QString::number(registers)));
        report.survived = true;
    }

    void messagesOfTheSleepShowSoonAfterContinuing_data()
    {
        QTest::addColumn<bool>("droppedMeanwhile");
        QTest::newRow("connection kept") << false;
        QTest::newRow("connection dropped by the server") << true;
    }
    void messagesOfTheSleepShowSoonAfterContinuing()
    {
        QFETCH(bool, droppedMeanwhile);
        ScenarioReport report(
            QStringLiteral("suspend and resume, messages, %1").arg(QTest::currentDataTag()));
        // Demo user 1's line 7 holds "Jordan Blake" (900) with 2 unread messages.
        constexpr qint64 jordan = 900;
        standin::Standin standin;
        PusherTestServer pusher;
        QVERIFY(standin.start() && pusher.start());
        attachRealtime(standin, pusher);
        const standin::Session session = standin.openSession(1);
        SuspendedPhone app;
        app.process.start(QStringLiteral(OLVEX_MESSAGING_PHONE_PATH),
            { standin.baseUrl(), session.token, session.refreshToken });
        QVERIFY(app.process.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(app.count("unread 900 2") == 1 && app.count("realtime connected") == 1
                && !pusher.subscribers(QStringLiteral("private-phone-number.7")).isEmpty(),
            15000);

        app.signal(SIGSTOP);
        // Dropped first, the server has nobody to send the message to: only a reload shows it.
        if (droppedMeanwhile)
            pusher.abortAll();
        QTest::qWait(500);
        standin::receiveMessage(standin, jordan, QStringLiteral("Are you back at your desk?"));
        QTest::qWait(11500);
        const qint64 continued = app.clock.elapsed();
        app.signal(SIGCONT);
        report.faultEnded();

        QTRY_VERIFY_WITH_TIMEOUT(app.count("unread 900 3", continued) == 1, 10000);
        report.recovered();
        QTRY_VERIFY_WITH_TIMEOUT(
            app.lines.filter(QLatin1String("realtime ")).last() == QLatin1String("realtime connected")
                && !pusher.subscribers(QStringLiteral("private-phone-number.7")).isEmpty(),
            10000);
        qInfo("after continuing: %s", qPrintable(app.lines.join(QLatin1String(", "))));
        QTest::qWait(500); // a message counted twice would show by now
        QCOMPARE(app.count("unread 900 4"), 0);
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestSuspendResume)
#include "tst_suspend_resume.moc"
