// The REST service goes down under the signed-in desktop: stopped, answering 503, or taking no
// notice of a request. Every screen that loads shows its error with a retry, no request outlives
// its time-out, the window keeps drawing, and everything works again without a restart.
#include "shell_fixture.h"

#include "core/network/api_endpoints.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/calls/presentation/providers/recent_calls_notifier.h"

#include <olvex/test/frame_meter.h>
#include <olvex/test/scenario_report.h>

#include <QQuickStyle>

using namespace olvex;
using namespace olvex::testing;
using namespace std::chrono_literals;

namespace {

// The sections whose lists load from the service; each shows its error view with a retry button.
const QStringList loadingSections { "/recents", "/messages", "/contacts", "/voicemail" };
const QString retryButton = QStringLiteral("paneRetry");

enum class Outage { Stopped, Unavailable };

} // namespace

Q_DECLARE_METATYPE(Outage)

class TestRestOutage : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        OLVEX_START_CALL_PEERS(m_peers);
    }

    void everyScreenShowsItsErrorAndRecoversWithoutARestart_data()
    {
        QTest::addColumn<Outage>("outage");
        QTest::newRow("service stopped") << Outage::Stopped;
        QTest::newRow("service answering 503") << Outage::Unavailable;
    }
    void everyScreenShowsItsErrorAndRecoversWithoutARestart()
    {
        QFETCH(Outage, outage);
        ScenarioReport report(QStringLiteral("rest outage, %1").arg(QTest::currentDataTag()));
        // Down from the moment the user is signed in, before any screen loaded (one that did
        // keeps what it has).
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        f.settledController();
        const quint16 port = f.server.port();
        if (outage == Outage::Stopped)
            f.server.stop();
        else
            f.server.injectFault({ .status = 503, .times = -1 });
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));

        FrameMeter frames(d.window);
        for (const QString &section : loadingSections) {
            d.router().go(section);
            QVERIFY2(d.waitFor(retryButton, 10000), qPrintable(section));
        }

        if (outage == Outage::Stopped)
            QVERIFY(f.server.start(port));
        else
            f.server.clearFaults();
        report.faultEnded();
        for (const QString &section : loadingSections) {
            d.router().go(section);
            if (d.waitFor(retryButton, 1000))
                QVERIFY(d.click(retryButton));
            QTest::qWait(300);
            QVERIFY2(d.waitUntilGone(retryButton, 10000), qPrintable(section));
            QVERIFY2(d.waitFor(QStringLiteral("paneList"), 10000), qPrintable(section));
        }
        report.recovered();
        qInfo("frames while failing and recovering: %d, p99 %.1f ms, longest %.1f ms", frames.frames(),
            frames.percentileMs(0.99), frames.longestMs());
        QVERIFY2(frames.longestMs() < 500, qPrintable(QString::number(frames.longestMs())));
        QCOMPARE(d.router().location(), QStringLiteral("/voicemail")); // still signed in
        report.survived = true;
    }

    // A service that takes the request and never answers: the screen shows its error when the
    // request time-out (30 s) runs out, not later, and draws meanwhile. The calls are asked for
    // as the window opens.
    void aHangingServiceEndsInTheErrorAtTheRequestTimeOut()
    {
        ScenarioReport report(QStringLiteral("rest outage, service hanging"));
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        f.settledController();
        f.server.injectFault({ .path = ApiEndpoints::recentCalls, .delay = 45s, .times = -1 });
        QElapsedTimer waited;
        waited.start();
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        FrameMeter frames(d.window);
        d.router().go(QStringLiteral("/recents"));
        QVERIFY(d.waitFor(retryButton, 34000));
        const qint64 shownAfter = waited.elapsed();
        qInfo("error shown %lld ms after the request; frames %d, p99 %.1f ms, longest %.1f ms",
            static_cast<long long>(shownAfter), frames.frames(), frames.percentileMs(0.99),
            frames.longestMs());
        QVERIFY2(frames.longestMs() < 500, qPrintable(QString::number(frames.longestMs())));

        f.server.clearFaults();
        report.faultEnded();
        QVERIFY(d.click(retryButton));
        QTest::qWait(300);
        QVERIFY(d.waitUntilGone(retryButton, 10000));
        report.recovered();
        report.survived = true;
    }

    // The phone starts while the service is down, so the engine never learns where to register:
    // it must register by itself once the service is back, within one retry interval.
    void aPhoneStartedWhileTheServiceIsDownRegistersOnceItIsBack()
    {
        ScenarioReport report(QStringLiteral("rest outage, phone started while it is down"));
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        f.settledController();
        const quint16 port = f.server.port();
        f.server.stop();
        settle(f.sip().initialize());
        QCOMPARE(f.sip().state().status, SipConnectionStatus::Error);
        QVERIFY(f.server.start(port));
        report.faultEnded();
        QTRY_COMPARE_WITH_TIMEOUT(f.sip().state().status, SipConnectionStatus::Registered, 10000);
        report.recovered();
        report.survived = true;
    }

    // The session itself refused: the token expired and the server will not renew it. The user is
    // signed out once, told why, and left on the sign-in page; nothing keeps asking.
    void aRefusedRenewalSignsOutOnceWithAMessage()
    {
        ScenarioReport report(QStringLiteral("rest outage, renewal refused"));
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        f.server.expireAllTokens();
        f.server.injectFault({ .path = ApiEndpoints::authRefresh, .status = 401, .times = -1 });
        report.faultEnded();
        d.router().go(QStringLiteral("/recents"));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QStringLiteral("/login"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(d.messageBarText(), AuthController::sessionEndedNotice, 5000);
        report.recovered();
        const qsizetype renewals = f.server.requests("POST", ApiEndpoints::authRefresh).size();
        const qsizetype requests = f.server.requests().size();
        QTest::qWait(3000);
        QCOMPARE(d.router().location(), QStringLiteral("/login"));
        QCOMPARE(f.server.requests("POST", ApiEndpoints::authRefresh).size(), renewals);
        QVERIFY2(f.server.requests().size() <= requests + 1, "requests go on after the sign-out");
        QVERIFY(!f.keychain->items.contains(QStringLiteral("auth_token")));
        QVERIFY(!f.keychain->items.contains(QStringLiteral("refresh_token")));
        report.survived = true;
    }

    // The same refusal in the middle of a call (the call's own reports meet it): the call goes
    // on, and the sign-out with its message comes when the call has ended.
    void aRefusedRenewalDuringACallSignsOutWhenTheCallEnds()
    {
        ScenarioReport report(QStringLiteral("rest outage, renewal refused during a call"));
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.registered());
        Phone bob(QStringLiteral("bob"), 440,
            { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } });
        bob.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::user("bob").password,
            test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(bob.service->status() == SipConnectionStatus::Registered, 10000);
        auto call = bob.service->makeCall(QStringLiteral("alice"), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QStringLiteral("/incoming-call"), 10000);
        QVERIFY(d.click("answerButton"));
        QTRY_VERIFY_WITH_TIMEOUT(bob.lastIs(CallStatus::Active), 10000);

        f.server.expireAllTokens();
        f.server.injectFault({ .path = ApiEndpoints::authRefresh, .status = 401, .times = -1 });
        auto refused = f.container->read(recentCallsProvider).refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!f.server.requests("POST", ApiEndpoints::authRefresh).isEmpty(), 5000);
        QTest::qWait(1500);
        QCOMPARE(d.router().location(), QStringLiteral("/call"));
        QVERIFY(bob.lastIs(CallStatus::Active));
        QVERIFY(f.container->read(authControllerProvider).state().is(AuthKind::Authenticated));

        report.faultEnded();
        bob.service->hangupCurrentCall(200);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QStringLiteral("/login"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(d.messageBarText(), AuthController::sessionEndedNotice, 5000);
        report.recovered();
        report.survived = true;
    }
};

QTEST_MAIN(TestRestOutage)
#include "tst_rest_outage.moc"
