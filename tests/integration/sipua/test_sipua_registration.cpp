// Registration against a real Kamailio on loopback.
#include "olvex/sipua/user_agent.h"
#include "olvex/test/kamailio_server.h"
#include "olvex/test/log_capture.h"
#include "raw_sip_peer.h"
#include "ua_recorder.h"

#include <QTcpSocket>
#include <QtTest>

using namespace olvex::sipua;
using olvex::test::KamailioServer;
using namespace std::chrono_literals;

// Checks registration by running a user agent against one SIP server process shared by the whole
// class. settingsFor supplies an account, a UaRecorder attached before start collects the state
// changes, and a log capture shows the messages where the listener cannot. Several tests then send
// OPTIONS from a separate raw peer to the address of record, so that the server's own view of the
// binding is tested and not just the agent's. The server is shared state: a test that stops it has
// to start it again for the slots after it and for cleanupTestCase.
class TestSipuaRegistration : public QObject {
    Q_OBJECT

private:
    // An empty password means the account's real one from the server's user table, so a wrong
    // password has to be passed as a non-empty string.
    UaSettings settingsFor(const QString &user, const QString &password = {}) const
    {
        UaSettings settings;
        settings.webSocketUrl = m_server.webSocketUrl();
        settings.address = SipAddress { user, KamailioServer::domain };
        settings.authorizationUser = user;
        settings.password = password.isEmpty() ? KamailioServer::user(user).password : password;
        settings.displayName = user;
        return settings;
    }
    KamailioServer m_server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }
    void cleanupTestCase() { QVERIFY(m_server.stop()); }

    void registersAnsweringTheChallenge()
    {
        // Set up before the agent so that the first REGISTER and its 401 are in the log, and
        // destroyed after it.
        olvex::testing::SipWireCapture log;
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(QStringLiteral("alice")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 1, 5000);
        QVERIFY(agent.isRegistered());
        // The whole list is compared, so a drop or a second connection attempt before registration
        // would fail here.
        QCOMPARE(recorder.transports,
            (QList<TransportState> { TransportState::Connecting, TransportState::Connected }));
        // The 401 is a normal step of digest authentication and must not reach the listener as a
        // failure.
        QCOMPARE(recorder.count(RegistrationState::RegistrationFailed), 0);
        QVERIFY(log.text().contains(QStringLiteral("SIP/2.0 401 Unauthorized")));
        QVERIFY(log.text().contains(QStringLiteral("Authorization: <redacted>")));
        QVERIFY2(
            !log.text().contains(KamailioServer::user(QStringLiteral("alice")).password), "password logged");

        // The binding works: a request to the address of record reaches us.
        RawSipPeer peer(m_server.webSocketUrl());
        QVERIFY(peer.waitConnected());
        peer.sendOptions(QStringLiteral("sip:alice@olvex.test"), QStringLiteral("options-registered"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.statusFor(QStringLiteral("options-registered")), 200, 5000);
    }

    void refreshesBeforeTheBindingExpires()
    {
        olvex::testing::SipWireCapture log;
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        UaSettings settings = settingsFor(QStringLiteral("bob"));
        // Short enough for the binding to run out several times within the test unless it is
        // refreshed.
        settings.registerExpires = 2s;
        agent.start(settings);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 1, 5000);
        // Two refreshes within three expiry periods, and still reachable after the first binding ran out.
        QTRY_VERIFY_WITH_TIMEOUT(log.countOf(QStringLiteral("Registered for")) >= 3, 6000);
        RawSipPeer peer(m_server.webSocketUrl());
        QVERIFY(peer.waitConnected());
        peer.sendOptions(QStringLiteral("sip:bob@olvex.test"), QStringLiteral("options-refreshed"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.statusFor(QStringLiteral("options-refreshed")), 200, 5000);
        // Refreshes stay out of the listener's sight: the log has three or more successes, the
        // recorder one entry.
        QCOMPARE(recorder.registrations.size(), 1);
    }

    void withdrawsTheBindingOnStop()
    {
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(QStringLiteral("carol")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 1, 5000);
        // The agent stays alive here, so the outcome of the un-REGISTER can still reach the
        // recorder.
        agent.stop();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 5000);
        QCOMPARE(recorder.count(RegistrationState::Unregistered), 1);
        QVERIFY(!agent.isRegistered());

        RawSipPeer peer(m_server.webSocketUrl());
        QVERIFY(peer.waitConnected());
        peer.sendOptions(QStringLiteral("sip:carol@olvex.test"), QStringLiteral("options-withdrawn"));
        // The same request gets 200 while a binding exists; 404 shows that the server has dropped
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(peer.statusFor(QStringLiteral("options-withdrawn")), 404, 5000);
    }

    void withdrawsTheBindingEvenWhenDroppedRightAfterStop()
    {
        olvex::testing::SipWireCapture log;
        auto agent = std::make_unique<UserAgent>();
        UaRecorder recorder;
        agent->addListener(&recorder);
        agent->start(settingsFor(QStringLiteral("alice")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 1, 5000);
        agent->stop();
        agent.reset(); // as an application does when it disconnects
        // Counts the received 200 answers to REGISTER. The 401 challenges do not match, so a full
        // run gives two: one for the registration and one for its withdrawal.
        const auto registerAnswers = [&log] {
            int answers = 0;
            for (const QString &entry : log.lines()) {
                answers += entry.startsWith(QLatin1String("Received:"))
                        && entry.contains(QLatin1String("SIP/2.0 200 OK"))
                        && entry.contains(QRegularExpression(QStringLiteral("CSeq: \\d+ REGISTER")))
                    ? 1
                    : 0;
            }
            return answers;
        };
        // The un-REGISTER still went out, was challenged and accepted; nothing reached the listener.
        QTRY_COMPARE_WITH_TIMEOUT(registerAnswers(), 2, 5000);
        QVERIFY(log.text().contains(QStringLiteral("Expires: 0")));
        // The listener was registered with an agent that is gone, so the late success must not be
        // reported to it.
        QCOMPARE(recorder.count(RegistrationState::Unregistered), 0);
    }

    void wrongPasswordGivesOneFailurePerAttempt()
    {
        // Shared by both rounds, so its counts add up: one failure after the first agent, two
        // after the second.
        UaRecorder recorder;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            UserAgent agent;
            agent.addListener(&recorder);
            agent.start(settingsFor(QStringLiteral("alice"), QStringLiteral("not-the-password")));
            QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::RegistrationFailed), attempt, 5000);
            // Nothing more follows from the same attempt.
            QTest::qWait(300);
            QCOMPARE(recorder.count(RegistrationState::RegistrationFailed), attempt);
            QCOMPARE(recorder.registrations.last().second, QStringLiteral("Authentication Error"));
            QVERIFY(!agent.isRegistered());
        }
        QCOMPARE(recorder.count(RegistrationState::Registered), 0);
    }

    void serverLossDisconnectsAndARestartRegistersAgain()
    {
        // Declared outside the block so that it outlives the agent that reports to it.
        UaRecorder recorder;
        {
            UserAgent agent;
            agent.addListener(&recorder);
            agent.start(settingsFor(QStringLiteral("bob")));
            QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 1, 5000);
            QVERIFY(m_server.stop());
            // No worker of it is left listening.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_server.port());
            QVERIFY(!probe.waitForConnected(500));
            QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 5000);
            // A lost connection ends the registration; it does not count as a refused one.
            QCOMPARE(recorder.count(RegistrationState::Unregistered), 1);
            QCOMPARE(recorder.count(RegistrationState::RegistrationFailed), 0);
            QVERIFY(!agent.isRegistered());

            QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
            // The same agent is started again without a stop() in between, and the recorder still
            // holds the first success, hence the expected count of 2.
            agent.start(settingsFor(QStringLiteral("bob")));
            QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 2, 5000);
        }
    }

    void unreachableServerReportsDisconnected()
    {
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        UaSettings settings = settingsFor(QStringLiteral("alice"));
        // Relies on nothing listening on port 1 of the loopback address, so that the connection
        // attempt fails.
        settings.webSocketUrl = QUrl(QStringLiteral("ws://127.0.0.1:1"));
        agent.start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 5000);
        QCOMPARE(recorder.transports.first(), TransportState::Connecting);
        // No REGISTER could be sent, so there is no registration outcome to report, not even a
        // failure.
        QVERIFY(recorder.registrations.isEmpty());
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSipuaRegistration)
#include "test_sipua_registration.moc"
