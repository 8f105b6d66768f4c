// The telephony engine keeping a real Kamailio registration on loopback.
#include "../sipua/scripted_server.h"
#include "features/sip/data/sip_service.h"
#include "olvex/test/kamailio_server.h"
#include "olvex/test/log_capture.h"
#include "olvex/test/throw_away_ca.h"
#include "olvex/test/tls_terminator.h"

#include <QTcpServer>
#include <QtTest>

using namespace olvex;
using olvex::test::KamailioServer;
using namespace std::chrono_literals;

namespace {

// Keeps every report of a service in order. The two lists run in parallel: `messages[i]` came with
// `statuses[i]`, which the certificate test relies on.
struct StatusLog {
    QList<SipConnectionStatus> statuses;
    QList<std::optional<QString>> messages;
    int count(SipConnectionStatus s) const { return int(statuses.count(s)); }
    void attach(SipService &service)
    {
        // Attach before initialize(), or the first Connecting is missed. The handler points at
        // this object, so the log must stay where it is while the service reports.
        service.onStatusChanged = [this](SipConnectionStatus s, std::optional<QString> m) {
            statuses.append(s);
            messages.append(m);
        };
    }
};

SipServiceOptions fastOptions()
{
    SipServiceOptions options;
    // The five waits add up to 750 ms, and after the fifth the last one repeats. The quiet periods
    // in the tests below are chosen against these numbers, so change them together.
    options.retrySchedule = { 50ms, 100ms, 150ms, 200ms, 250ms };
    options.defaultStunHost = QStringLiteral("127.0.0.1");
    return options;
}

// The engine's retry timer, run by the test: it records each wait and fires it when told.
struct ManualRetryTimer {
    // The service owns this object through the pointer the factory returns, while `owner` points
    // back into the test. The ManualRetryTimer must therefore be declared before the service, so
    // that it is destroyed after it.
    struct Timer final : RetryTimer {
        ManualRetryTimer *owner;
        std::function<void()> fire;
        // Nothing really waits: the delay is noted and the retry stays pending until runOut()
        // fires it. That lets a test go through minutes of waits in moments.
        void start(std::chrono::milliseconds delay) override
        {
            owner->delays.append(delay);
            owner->pending = true;
        }
        void stop() override { owner->pending = false; }
    };

    QList<std::chrono::milliseconds> delays;
    bool pending = false;
    // Not owned, and null until the service has called the factory. Wait for `pending` before
    // using runOut(), which calls through this pointer.
    Timer *timer = nullptr;

    RetryTimerFactory factory()
    {
        return [this](std::function<void()> fire) {
            auto made = std::make_unique<Timer>();
            made->owner = this;
            made->fire = std::move(fire);
            timer = made.get();
            return made;
        };
    }
    void runOut()
    {
        // Cleared before firing, since the retry may fail at once and start the timer again.
        // Clearing it afterwards would wipe out that new wait.
        pending = false;
        timer->fire();
    }
};

// A WebSocket URL on this machine where nothing listens: every attempt loses its transport.
QString unreachableUrl()
{
    // Port 0 lets the system choose a free port. The probe stops listening when it goes out of
    // scope on return, which leaves the URL pointing at a closed port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("ws://127.0.0.1:%1").arg(probe.serverPort());
}

// A registrar that answers every REGISTER with one status; a 401 comes with a fresh challenge.
struct AnsweringRegistrar : QObject {
    // Listens on a free loopback port and offers the "sip" subprotocol that SIP over WebSocket
    // asks for. `registers` counts the requests, so a test can see whether the engine tried again.
    explicit AnsweringRegistrar(QString status)
        : m_status(std::move(status))
    {
        m_server.setSupportedSubprotocols({ QStringLiteral("sip") });
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *client = m_server.nextPendingConnection();
            connect(client, &QWebSocket::textMessageReceived, this, [this, client](const QString &request) {
                if (!request.startsWith(QLatin1String("REGISTER ")))
                    return;
                // Counted before the reply is built, so the nonces run n1, n2 and so on. With
                // "401", the engine's answer to n1 is met by a new challenge n2, which amounts to
                // a refused password.
                ++registers;
                const QString challenge = m_status.startsWith(QLatin1String("401"))
                    ? QStringLiteral("WWW-Authenticate: Digest realm=\"olvex.test\", nonce=\"n%1\"\n")
                          .arg(registers)
                    : QString();
                // The reply is put together with bare line feeds, and SIP requires CRLF, so they
                // are all converted just before sending.
                client->sendTextMessage(
                    ScriptedServer::responseTo(request, m_status, QStringLiteral("r"), challenge)
                        .replace(QLatin1String("\n"), QLatin1String("\r\n")));
            });
        });
    }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort()); }

    int registers = 0;

private:
    QString m_status;
    QWebSocketServer m_server { QStringLiteral("registrar"), QWebSocketServer::NonSecureMode };
};

} // namespace

// Each test drives its own SipService, with no media since no call is made, and follows its status
// through the event loop. Most share one Kamailio that runs for the whole class; others use a
// closed port, a scripted registrar or a TLS front. A test that stops the shared server has to
// start it again for those that follow.
class TestSipServiceRegistration : public QObject {
    Q_OBJECT

    SipSettings account(const QString &user, const QString &password = {}) const
    {
        // An empty password means the account's real one from the server, so a test passes a
        // password only to have it be wrong.
        return { .username = user,
            .password = password.isEmpty() ? KamailioServer::user(user).password : password,
            .domain = KamailioServer::domain,
            .server = std::nullopt };
    }
    QString url() const { return m_server.webSocketUrl().toString(); }

    KamailioServer m_server;
    test::ThrowAwayCa m_trustedCa;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_trustedCa.isValid(), qPrintable(m_trustedCa.errorString()));
        // Holds for the whole process, so the certificate tests fail or pass by issuer and name
        // alone.
        test::trustInThisProcess(m_trustedCa.certificate());
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    void registersAndWithdrawsOnDisconnect()
    {
        SipService service(nullptr, fastOptions());
        StatusLog log;
        log.attach(service);
        auto start = service.initialize({}, account("alice"), url());
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Registered, 5000);
        QCOMPARE(log.statuses.first(), SipConnectionStatus::Connecting);
        // Looks at the last two reports only, so further ones between the first Connecting and
        // these do not matter.
        QCOMPARE(log.statuses.mid(log.statuses.size() - 2),
            (QList { SipConnectionStatus::Connected, SipConnectionStatus::Registered }));

        // The same account again: nothing reported, the registration kept.
        const int before = int(log.statuses.size());
        // Reported synchronously or not at all: the count is compared before the event loop runs
        // again.
        auto again = service.initialize({}, account("alice"), url());
        QCOMPARE(int(log.statuses.size()), before);

        auto stop = service.disconnect();
        QCOMPARE(service.status(), SipConnectionStatus::Disconnected);
        const int afterStop = int(log.statuses.size());
        // Late reports of the stopped agent (closed transport, withdrawn binding) never arrive, and no retry
        // runs.
        QTest::qWait(600);
        QCOMPARE(int(log.statuses.size()), afterStop);
    }

    // Digest responses and SDP go in clear over ws://: only to this machine. 0.0.0.0 reaches the local
    // server too, but names no loopback address.
    void plainWebSocketOffThisMachineIsRefused()
    {
        SipService service(nullptr, fastOptions());
        StatusLog log;
        log.attach(service);
        QUrl offMachine = m_server.webSocketUrl();
        offMachine.setHost(QStringLiteral("0.0.0.0"));
        auto start = service.initialize({}, account("alice"), offMachine.toString());
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Error, 5000);
        QVERIFY2(service.statusMessage().value_or(QString()).contains(QLatin1String("wss://")),
            qPrintable(service.statusMessage().value_or(QString())));
        const int reported = int(log.statuses.size());
        // Not tried again on the retry schedule (50..250 ms here), which would only replace the reason.
        QTest::qWait(1000);
        QCOMPARE(int(log.statuses.size()), reported);
        // Without a Connected report the refusal came before the transport was up, so no password
        // digest was sent.
        QVERIFY(!log.statuses.contains(SipConnectionStatus::Connected));
        QVERIFY(!log.statuses.contains(SipConnectionStatus::Registered));
        auto stop = service.disconnect();
    }

    void initializeWhileConnectingIsIgnored()
    {
        SipService service(nullptr, fastOptions());
        StatusLog log;
        log.attach(service);
        auto first = service.initialize({}, account("bob"), url());
        // Nothing runs the event loop between the two initialize() calls, so the second surely
        // comes while the first is still connecting.
        QCOMPARE(service.status(), SipConnectionStatus::Connecting);
        // Taken, this account could never register.
        auto second = service.initialize({}, account("carol", "wrong"), url());
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Registered, 5000);
        QCOMPARE(log.count(SipConnectionStatus::Error), 0);
        auto stop = service.disconnect();
    }

    void retriesWaitTwoFourEightSixteenThenEveryThirtyTwoSeconds()
    {
        ManualRetryTimer clock;
        SipServiceOptions options = fastOptions();
        // Puts back the engine's default schedule in place of the fast one, as the real waits are
        // what is tested here.
        options.retrySchedule = SipServiceOptions().retrySchedule;
        options.retryTimer = clock.factory();
        SipService service(nullptr, options);
        StatusLog log;
        log.attach(service);
        auto start = service.initialize({}, account("alice"), unreachableUrl());
        // Eight retries are fired and a ninth is left pending, which makes nine recorded waits:
        // the five of the schedule, then 32 s four more times. retryCount() is 9 as well, so it
        // counts a retry when it is scheduled and not when it runs.
        for (int attempt = 0; attempt < 8; ++attempt) {
            QTRY_VERIFY_WITH_TIMEOUT(clock.pending, 5000);
            clock.runOut();
        }
        QTRY_VERIFY_WITH_TIMEOUT(clock.pending, 5000);
        QCOMPARE(
            clock.delays, (QList<std::chrono::milliseconds> { 2s, 4s, 8s, 16s, 32s, 32s, 32s, 32s, 32s }));
        QCOMPARE(service.retryCount(), 9);
        auto stop = service.disconnect();
        QVERIFY(!clock.pending);
    }

    void initializeCancelsAPendingRetry()
    {
        ManualRetryTimer clock;
        SipServiceOptions options = fastOptions();
        options.retryTimer = clock.factory();
        SipService service(nullptr, options);
        auto failing = service.initialize({}, account("alice"), unreachableUrl());
        QTRY_VERIFY_WITH_TIMEOUT(clock.pending, 5000);
        // The user's reconnect with the right server: the old retry may not run over it.
        auto fixed = service.initialize({}, account("alice"), url());
        // Checked straight after the call, before any event is handled: initialize() itself has to
        // stop the old timer.
        QVERIFY(!clock.pending);
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Registered, 5000);
        QVERIFY(!clock.pending);
        auto stop = service.disconnect();
    }

    void lostServerKeepsRetryingAtTheLastInterval()
    {
        SipService service(nullptr, fastOptions());
        StatusLog log;
        log.attach(service);
        auto start = service.initialize({}, account("alice"), unreachableUrl());
        // Past the schedule of five the attempts go on, 250 ms apart.
        QTRY_VERIFY_WITH_TIMEOUT(service.retryCount() >= 8, 15000);
        QVERIFY2(log.count(SipConnectionStatus::Disconnected) >= 8,
            qPrintable(QString::number(log.count(SipConnectionStatus::Disconnected))));
        QCOMPARE(log.count(SipConnectionStatus::Registered), 0);
        QVERIFY(!log.messages.contains(QStringLiteral("Max retries exceeded")));
        auto stop = service.disconnect();
        const int afterStop = service.retryCount();
        // More than twice the longest wait, so a retry that survived disconnect() would raise the
        // count.
        QTest::qWait(600);
        QCOMPARE(service.retryCount(), afterStop);
    }

    // A wrong password is refused by the registrar: sending it again would only get this address
    // banned, so it waits for the user.
    void refusedPasswordIsNotSentAgainUntilTheUserAsks()
    {
        // Set up before the service, so that the first REGISTER is counted too.
        olvex::testing::SipWireCapture wire;
        SipService service(nullptr, fastOptions());
        StatusLog log;
        log.attach(service);
        auto start = service.initialize({}, account("alice", "wrong"), url());
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Error, 5000);
        QCOMPARE(service.statusMessage(), std::optional<QString>(QStringLiteral("Authentication Error")));
        // One attempt may take more than one REGISTER, as the digest answer is a request of its
        // own. The test therefore compares with this count and not with a fixed number; being
        // above zero shows that the capture works.
        const int firstAttempt = wire.sent(QStringLiteral("REGISTER"));
        QVERIFY(firstAttempt > 0);
        // Longer than the whole retry schedule (50..250 ms).
        QTest::qWait(1500);
        QCOMPARE(wire.sent(QStringLiteral("REGISTER")), firstAttempt);
        QCOMPARE(service.status(), SipConnectionStatus::Error);
        QCOMPARE(service.statusMessage(), std::optional<QString>(QStringLiteral("Authentication Error")));

        // The user's refresh tries again, once; with the right password it registers.
        auto refresh = service.initialize({}, account("alice", "wrong"), url());
        // The status may still be Error from the first attempt, so waiting for Error alone could
        // pass too early. A new REGISTER on the wire proves that the second attempt has begun.
        QTRY_VERIFY_WITH_TIMEOUT(wire.sent(QStringLiteral("REGISTER")) > firstAttempt, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Error, 5000);
        const int secondAttempt = wire.sent(QStringLiteral("REGISTER"));
        QTest::qWait(1000);
        QCOMPARE(wire.sent(QStringLiteral("REGISTER")), secondAttempt);
        auto fixed = service.initialize({}, account("alice"), url());
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Registered, 5000);
        auto stop = service.disconnect();
    }

    void onlyARefusalStopsTheRetries_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("retried");
        QTest::addColumn<QString>("shown");
        // The two answers that reject the account stop the retries and share one message. The rest
        // may pass with time, so they are retried and the server's own status is shown.
        QTest::newRow("401 to our answer") << "401 Unauthorized" << false << "Authentication Error";
        QTest::newRow("403") << "403 Forbidden" << false << "Authentication Error";
        QTest::newRow("408") << "408 Request Timeout" << true << "Request Timeout";
        QTest::newRow("429") << "429 Too Many Requests" << true << "429 Too Many Requests";
        QTest::newRow("500") << "500 Server Internal Error" << true << "500 Server Internal Error";
        QTest::newRow("503") << "503 Service Unavailable" << true << "503 Service Unavailable";
    }
    void onlyARefusalStopsTheRetries()
    {
        QFETCH(QString, status);
        QFETCH(bool, retried);
        QFETCH(QString, shown);
        AnsweringRegistrar registrar(status);
        SipService service(nullptr, fastOptions());
        auto start = service.initialize({}, account("alice"), registrar.url());
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Error, 5000);
        const int firstAttempt = registrar.registers;
        // Longer than the first retry waits (50, 100, 150 ms).
        QTest::qWait(1000);
        // After the first attempt the waits are 50, 100 and 150 ms, so three more requests are due
        // within about 300 ms, well inside the second allowed. A refusal must add none.
        if (retried)
            QVERIFY2(
                registrar.registers >= firstAttempt + 3, qPrintable(QString::number(registrar.registers)));
        else
            QCOMPARE(registrar.registers, firstAttempt);
        QCOMPARE(service.status(), SipConnectionStatus::Error);
        QCOMPARE(service.statusMessage(), std::optional<QString>(shown));
        auto stop = service.disconnect();
    }

    // Kamailio behind a TLS terminator whose certificate is good, from an unknown issuer, or for another
    // host.
    void refusedCertificateIsNamedWhileRetried_data()
    {
        QTest::addColumn<bool>("fromTrustedCa");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // empty: registers
        QTest::newRow("trusted") << true << "IP:127.0.0.1"
                                 << "";
        QTest::newRow("issuer not trusted") << false << "IP:127.0.0.1"
                                            << "The server's certificate is not trusted";
        QTest::newRow("for another name") << true << "DNS:sip.elsewhere.test"
                                          << "The server's certificate is for another name";
    }
    void refusedCertificateIsNamedWhileRetried()
    {
        QFETCH(bool, fromTrustedCa);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        test::ThrowAwayCa stranger(QStringLiteral("Unknown CA"));
        // `stranger` is created in every row but signs only where the issuer is to be unknown.
        // Both authorities are valid in themselves; just one is trusted by this process.
        test::ThrowAwayCa &ca = fromTrustedCa ? m_trustedCa : stranger;
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        test::TlsTerminator terminator(ca.issue({ name }), m_server.port());
        QVERIFY2(terminator.listen(), qPrintable(terminator.errorString()));
        SipService service(nullptr, fastOptions());
        StatusLog log;
        log.attach(service);
        auto start = service.initialize(
            {}, account("alice"), QStringLiteral("wss://127.0.0.1:%1").arg(terminator.port()));
        if (shown.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Registered, 10000);
            QCOMPARE(log.count(SipConnectionStatus::Error), 0);
            auto stop = service.disconnect();
            return;
        }
        // On the retry schedule (50..250 ms here), each attempt says why again.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(SipConnectionStatus::Error) >= 3, 10000);
        for (int i = 0; i < log.statuses.size(); ++i) {
            if (log.statuses[i] == SipConnectionStatus::Error)
                QCOMPARE(log.messages[i], std::optional<QString>(shown));
        }
        // A refused certificate is reported as Error with its reason, and must not also appear as
        // a lost connection.
        QCOMPARE(log.count(SipConnectionStatus::Disconnected), 0);
        QVERIFY(!log.statuses.contains(SipConnectionStatus::Connected));
        // Connections were accepted but no handshake was completed, so each attempt stopped inside
        // TLS and no SIP message got through.
        QCOMPARE(terminator.handshakesCompleted(), 0);
        QVERIFY(terminator.connectionsAccepted() >= 3);
        auto stop = service.disconnect();
    }

    void reRegistersAfterTheServerComesBack()
    {
        SipService service(nullptr, fastOptions());
        StatusLog log;
        log.attach(service);
        auto start = service.initialize({}, account("carol"), url());
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Registered, 5000);

        m_server.stop();
        // Wait for the loss before starting the server again. Otherwise the next check could pass
        // on the old registration.
        QTRY_VERIFY_WITH_TIMEOUT(log.statuses.contains(SipConnectionStatus::Disconnected), 5000);
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // The service was given its URL once, before the stop, so the server has to come back on
        // the same port for this to succeed.
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Registered, 10000);
        // Registering resets the count, so a later loss starts again from the shortest wait.
        QCOMPARE(service.retryCount(), 0);
        auto stop = service.disconnect();
    }
};

QTEST_GUILESS_MAIN(TestSipServiceRegistration)
#include "tst_sip_service_registration.moc"
