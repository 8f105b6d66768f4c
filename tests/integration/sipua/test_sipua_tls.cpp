// SIP over TLS: a real Kamailio behind a TLS terminator, with certificates of a CA made for the run.
#include "olvex/sipua/user_agent.h"
#include "olvex/test/kamailio_server.h"
#include "olvex/test/throw_away_ca.h"
#include "olvex/test/tls_terminator.h"
#include "ua_recorder.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace olvex::sipua;
using namespace olvex::test;
using namespace std::chrono_literals;

// Puts a TLS terminator with a chosen certificate in front of one shared SIP server and checks
// when the agent accepts the connection, when it refuses it and how fast it notices its end.
// initTestCase makes the class's CA trusted before any agent connects; each test then issues a
// certificate, starts its own terminator and points an agent at it through settingsFor. The
// recorder gives the agent's side of the story, the terminator's counters the other side.
class TestSipuaTls : public QObject {
    Q_OBJECT

private:
    UaSettings settingsFor(const TlsTerminator &terminator) const
    {
        UaSettings settings;
        settings.webSocketUrl = QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(terminator.port()));
        settings.address = SipAddress { QStringLiteral("alice"), KamailioServer::domain };
        settings.authorizationUser = QStringLiteral("alice");
        settings.password = KamailioServer::user(QStringLiteral("alice")).password;
        settings.displayName = QStringLiteral("alice");
        // Far off, so that only the TLS close itself can tell the agent.
        settings.keepAliveInterval = 25s;
        return settings;
    }

    KamailioServer m_server;
    ThrowAwayCa m_trusted;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_trusted.isValid(), qPrintable(m_trusted.errorString()));
        // Has to come before the first connection: the certificates that m_trusted issues later
        // are judged against it.
        trustInThisProcess(m_trusted.certificate());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }
    void cleanupTestCase() { QVERIFY(m_server.stop()); }

    void registersThroughATrustedTerminator()
    {
        TlsTerminator terminator(m_trusted.issue({ QStringLiteral("IP:127.0.0.1") }), m_server.port());
        QVERIFY2(terminator.listen(), qPrintable(terminator.errorString()));
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(terminator));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 1, 10000);
        // Exactly one handshake: the agent registered over its first connection and did not need a
        // second.
        QCOMPARE(terminator.handshakesCompleted(), 1);
        QVERIFY(agent.certificateErrors().isEmpty());
    }

    void refusesACertificate_data()
    {
        QTest::addColumn<bool>("fromTrustedCa");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("expected"); // QSslError::SslError
        // Either code will do, as a missing issuer can be reported in more than one way.
        QTest::newRow("issuer not trusted") << false << QStringList { QStringLiteral("IP:127.0.0.1") }
                                            << QList<int> { QSslError::UnableToGetLocalIssuerCertificate,
                                                   QSslError::UnableToVerifyFirstCertificate };
        // The issuer is trusted in this row, so the name alone is the ground for refusal.
        QTest::newRow("for another name") << true << QStringList { QStringLiteral("DNS:sip.elsewhere.test") }
                                          << QList<int> { QSslError::HostNameMismatch };
    }

    void refusesACertificate()
    {
        QFETCH(bool, fromTrustedCa);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, expected);
        // Never passed to trustInThisProcess, so a certificate it issues has an unknown issuer.
        ThrowAwayCa stranger(QStringLiteral("Unknown CA"));
        ThrowAwayCa &ca = fromTrustedCa ? m_trusted : stranger;
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        TlsTerminator terminator(ca.issue(names), m_server.port());
        QVERIFY2(terminator.listen(), qPrintable(terminator.errorString()));
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(terminator));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 10000);
        QVERIFY(!recorder.transports.contains(TransportState::Connected));
        // One TCP connection but no completed handshake: the agent reached the terminator and gave
        // up during TLS, before any SIP could flow.
        QCOMPARE(terminator.connectionsAccepted(), 1);
        QCOMPARE(terminator.handshakesCompleted(), 0);
        // One expected error is enough; others may be reported along with it.
        bool named = false;
        for (const QSslError &error : agent.certificateErrors())
            named = named || expected.contains(int(error.error()));
        QVERIFY2(named,
            qPrintable(QStringLiteral("%1 errors, none expected").arg(agent.certificateErrors().size())));
    }

    void tlsCloseIsALostConnectionAtOnce()
    {
        TlsTerminator terminator(m_trusted.issue({ QStringLiteral("IP:127.0.0.1") }), m_server.port());
        QVERIFY2(terminator.listen(), qPrintable(terminator.errorString()));
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(terminator));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 1, 10000);

        QElapsedTimer clock;
        clock.start();
        // TCP stays open, so no socket disconnect can give the loss away, and the 25 s keep-alive
        // is too far off to help.
        terminator.closeTlsKeepTcp();
        QVERIFY(
            QTest::qWaitFor([&] { return recorder.lastTransportIs(TransportState::Disconnected); }, 5000));
        const qint64 noticed = clock.elapsed();
        qInfo("TLS close_notify with TCP left open noticed in %lld ms", noticed);
        // The wait above allows 5 s so that a slow agent fails here with its measured time.
        QVERIFY2(noticed < 300, qPrintable(QStringLiteral("%1 ms").arg(noticed)));
        QCOMPARE(recorder.count(RegistrationState::Unregistered), 1);
        // An orderly TLS close must not be mistaken for a certificate problem.
        QVERIFY(agent.certificateErrors().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSipuaTls)
#include "test_sipua_tls.moc"
