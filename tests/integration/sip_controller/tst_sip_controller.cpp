// The telephony controller driving the real engine: calls through a real Kamailio with real
// media, ring tones through the real audio player, call-control reports to the stand-in.
#include "controller_fixture.h"
#include "olvex/test/log_capture.h"

#include "olvex/test/call_peers.h"

#include "olvex/test/settle.h"

#include <QJsonDocument>

using namespace olvex;
using namespace olvex::testing;

using olvex::test::KamailioServer;

namespace {

// The debug lines of the telephone (engine, controller, quality), which release builds keep quiet.
const QString engineDebugRules
    = QStringLiteral("olvex.*=false\nolvex.sip.engine.debug=true\nolvex.sip.controller.debug=true\n"
                     "olvex.sip.quality.debug=true\nolvex.http.info=false");

// Matches on the end of the path because the full path holds the SIP id of the call. A test can
// thus show that no call of its run was reported, whatever id it had; f->count() needs the exact
// path.
int postsEndingWith(const ControllerFixture &f, const QString &suffix)
{
    int n = 0;
    for (const auto &r : f.server.requests())
        n += r.method == "POST" && r.path.endsWith(suffix) ? 1 : 0;
    return n;
}

} // namespace

// Qt Test runs each private slot as a test, apart from initTestCase and the _data functions, which
// feed the test of the same name. Helpers therefore stay above "private slots:"; moved below it,
// those without parameters would be run as tests.
class TestSipController : public QObject {
    Q_OBJECT

    olvex::test::CallPeers m_peers;
    // Empty until initTestCase fills it. The fixtures and the far ends get the same list, so both
    // sides of a call work with the same STUN server.
    QList<IceServerEntry> m_ice;

    // Tests that need their own retry schedule or engine options build ControllerFixture directly
    // instead of coming through here.
    std::unique_ptr<ControllerFixture> fixture(bool withDeviceId = true)
    {
        return std::make_unique<ControllerFixture>(
            m_peers.kamailio, m_ice, fastTimings(), fastMonitor(), withDeviceId);
    }

    // Starts Bob's controller but merely watches Alice, whose FarEnd is already registering by
    // itself. Both must be registered before a call, since the proxy finds the callee by user
    // name. A timeout comes back as false rather than failing the test, so callers wrap this in
    // QVERIFY.
    bool registerBoth(ControllerFixture &f, FarEnd &alice)
    {
        settle(f.controller->initialize());
        return QTest::qWaitFor(
            [&] { return f.registered() && alice.service->status() == SipConnectionStatus::Registered; },
            10000);
    }

    // Alice calls Bob, Bob's controller answers; true once Bob's screen shows the call active.
    bool inboundCallAnswered(ControllerFixture &f, FarEnd &alice)
    {
        auto call = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
        // Answering has to wait for the ringing: answer() skips a call that is not an inbound one
        // still ringing, and the wait for Active would then run out.
        if (!QTest::qWaitFor([&] { return f.shownStatus() == CallStatus::Ringing; }, 10000))
            return false;
        f.controller->answer();
        // Bob's screen can show Active before Alice's side does. Tests that depend on her state
        // wait for alice.lastIs(CallStatus::Active) themselves.
        return QTest::qWaitFor([&] { return f.shownStatus() == CallStatus::Active; }, 10000);
    }

private slots:
    void initTestCase()
    {
        // The peers come first, because the ICE entry below takes its address from them.
        OLVEX_START_CALL_PEERS(m_peers);
        m_ice = { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
    }

    // Both rows run the same call from ringing to hang-up. Without a device id nothing but the
    // answered report may be missing: ringing, server id, quality reports and recents are checked
    // in both.
    void inboundCallRingsIsAnsweredReportedMonitoredAndEnds_data()
    {
        QTest::addColumn<bool>("withDeviceId");
        QTest::newRow("device id stored") << true;
        QTest::newRow("no device id: no answered report") << false;
    }
    void inboundCallRingsIsAnsweredReportedMonitoredAndEnds()
    {
        QFETCH(bool, withDeviceId);
        auto f = fixture(withDeviceId);
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        // Started after registration, so the counts below cover this call alone. The rules matter
        // as well: without them the debug lines being counted would stay quiet.
        LogCapture log(engineDebugRules);

        auto call = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Ringing), 10000);
        QCOMPARE(f->state().currentSession->direction, CallDirection::Inbound);
        // A ringing call is already the current session but does not count as active; the same
        // check turns true once the call is answered.
        QVERIFY(!f->state().hasActiveCall());
        // Polled because the real player needs a moment to start, while the wanted ring tone type
        // is known as soon as the player runs.
        QTRY_VERIFY_WITH_TIMEOUT(f->ringtone().isPlaying(), 5000);
        QCOMPARE(f->ringtone().currentType(), std::optional(RingtoneType::Incoming));

        f->controller->answer();
        // No event loop runs between the two calls, so the second arrives while the first is still
        // in progress. The count of one "Answer sent" line further down proves that it had no
        // effect.
        f->controller->answer(); // a double tap
        // Checked without waiting: the flag must be up as soon as answer() returns, or the screen
        // would go on offering the button.
        QVERIFY(f->state().isAnswering);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Active), 10000);
        QCOMPARE(log.countOf(QStringLiteral("SIP: Answer sent for call")), 1);
        QVERIFY(!f->state().isAnswering);
        QVERIFY(f->state().hasActiveCall());
        // The type must already be cleared when the call shows as active, whereas the player gets
        // up to three seconds to fall silent.
        QCOMPARE(f->ringtone().currentType(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!f->ringtone().isPlaying(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active), 5000);
        // Copied now because the report paths are built from it and the session is gone after the
        // hang-up.
        const QString sipId = f->state().currentSession->id;

        // The server's identifier lands in the shown session only.
        QTRY_VERIFY_WITH_TIMEOUT(
            f->state().currentSession && f->state().currentSession->serverCallUuid, 5000);
        QVERIFY(f->state().currentSession->serverCallUuid->startsWith(QStringLiteral("5d0c7a4e-")));
        QVERIFY(!f->service->currentSession()->serverCallUuid);

        const QString answeredPath = ApiEndpoints::callAnswered(sipId);
        // At least one rather than exactly one, since each active update posts the report again.
        // The body is read from the first of them.
        if (withDeviceId) {
            QTRY_VERIFY_WITH_TIMEOUT(f->count("POST", answeredPath) >= 1, 5000);
            QCOMPARE(f->server.requests("POST", answeredPath).first().json(),
                QJsonObject({ { "device_id", ControllerFixture::deviceId } }));
        }

        // Quality reports under the SIP session id, with every key the service reads.
        const QString qualityPath = ApiEndpoints::callQuality(sipId);
        // The first samples may come before the far end's first packets are counted: those windows go
        // unreported.
        QTRY_VERIFY_WITH_TIMEOUT(f->count("POST", qualityPath) >= 2, 15000);
        // Reads the server's list anew on each call, so the polling below sees later reports.
        // last() needs a list that is not empty, which the wait for two reports has ensured.
        const auto lastReport = [&] { return f->server.requests("POST", qualityPath).last().json(); };
        // Even a sent report may still carry zero received packets, so the test polls on until one
        // has counted some, and only then takes its copy for the key checks.
        QTRY_VERIFY_WITH_TIMEOUT(lastReport().value("packets_received").toInteger() > 0, 15000);
        const QJsonObject report = lastReport();
        // isDouble() is true for any JSON number, whole ones included, and false for a missing key
        // or a number sent as text. The key is passed as the message, so a failure names it.
        for (const char *key : { "mos_score", "jitter_ms", "packet_loss_percent", "latency_ms",
                 "packets_sent", "packets_received", "packets_lost", "bytes_received" })
            QVERIFY2(report.value(QLatin1String(key)).isDouble(), key);
        // MOS scales start at 1, so a value above it is a real score and not the floor.
        QVERIFY(report.value("mos_score").toDouble() > 1.0);
        QVERIFY(!report.value("codec").toString().isEmpty());
        // The same figures must reach the provider the screen reads, not just the server.
        QCOMPARE(f->container.read(callQualityMetricsProvider).state().mosScore > 0, true);

        // Every active update counts: a mute toggle reports the call answered again and
        // restarts monitoring, whose previous run sends its final report first.
        const auto answeredBefore = f->count("POST", answeredPath);
        // Both counts are taken before the toggle, as the waits below look for growth beyond them;
        // taken afterwards they could already include the new reports.
        const auto reportsBeforeMute = f->count("POST", qualityPath);
        f->controller->toggleMute();
        QTRY_VERIFY_WITH_TIMEOUT(f->state().currentSession->isMuted, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(f->count("POST", qualityPath) > reportsBeforeMute, 3000);
        if (withDeviceId)
            QTRY_VERIFY_WITH_TIMEOUT(f->count("POST", answeredPath) > answeredBefore, 3000);
        QVERIFY(f->monitor->isMonitoring());
        // A fresh run has nothing to report until its first sample.
        QTRY_VERIFY_WITH_TIMEOUT(f->monitor->currentSample().mosScore > 0, 3000);

        // Hang-up: tone stays off, monitoring ends with one final report, recents refreshed later.
        const int reportsBefore = int(f->count("POST", qualityPath));
        const int recentsBefore = int(f->count("GET", ApiEndpoints::recentCalls));
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
        // Not polled: monitoring must have stopped by the time the session disappears from the
        // state.
        QVERIFY(!f->monitor->isMonitoring());
        QCOMPARE(f->ringtone().currentType(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(f->count("POST", qualityPath) > reportsBefore, 3000); // the final report
        const auto reportsAtEnd = f->count("POST", qualityPath);
        QTRY_VERIFY_WITH_TIMEOUT(f->count("GET", ApiEndpoints::recentCalls) > recentsBefore, 3000);
        // Half a second for a stray report to turn up, so that the unchanged count means
        // monitoring is over and not merely between two reports.
        QTest::qWait(500);
        QCOMPARE(f->count("POST", qualityPath), reportsAtEnd); // nothing after the stop
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
        // Checked at the very end, after the answer, the mute toggle and the hang-up, so that a
        // late report from any of them would be counted.
        if (!withDeviceId)
            QCOMPARE(postsEndingWith(*f, QStringLiteral("/answered")), 0);
    }

    // Bob is the caller here. The same Ringing status now stands for the far end's phone, so the
    // direction decides which tone plays and whether answer() does anything.
    void outboundCallPlaysRingBackUntilAnswered()
    {
        auto f = fixture();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        LogCapture log(engineDebugRules);

        settle(f->controller->makeCall(QStringLiteral("alice"), QStringLiteral("+1 (555) 010-7788")));
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Ringing), 10000);
        QCOMPARE(f->state().currentSession->direction, CallDirection::Outbound);
        QTRY_VERIFY_WITH_TIMEOUT(f->ringtone().isPlaying(), 5000);
        QCOMPARE(f->ringtone().currentType(), std::optional(RingtoneType::Outgoing));

        // The status is Ringing, as it is for an inbound call, so a check of the status alone
        // would let this through. The log line shows that the direction was looked at too.
        f->controller->answer(); // not ours to answer
        QVERIFY(!f->state().isAnswering);
        QCOMPARE(
            log.countOf(QStringLiteral("SIP: Call not answerable (status: CallStatus.ringing, direction: "
                                       "CallDirection.outbound), skipping answer")),
            1);

        // Alice's list can lag behind Bob's screen, and last() on an empty list is not allowed, so
        // wait for the entry first. She answers by the id her own side gave the call.
        QTRY_VERIFY_WITH_TIMEOUT(!alice.incoming.isEmpty(), 5000);
        alice.service->answer(alice.incoming.last().id);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Active), 10000);
        QCOMPARE(f->ringtone().currentType(), std::nullopt);
        // The server's identifier is looked up for outbound calls as well, though they send no
        // answered report.
        QTRY_VERIFY_WITH_TIMEOUT(f->state().currentSession->serverCallUuid.has_value(), 5000);

        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
        QCOMPARE(
            postsEndingWith(*f, QStringLiteral("/answered")), 0); // outbound calls are not reported answered
        // An answered SIP call is ended with BYE, while one still ringing would be cancelled or
        // declined. A count of one also shows that the hang-up was sent once.
        QCOMPARE(log.countOf(QStringLiteral(" using SipHangupSignal.bye")), 1);
    }

    void serverCallUuidPollMakesFiveRequestsAtMost()
    {
        auto f = fixture();
        // An empty object holds no call identifier, so each request leaves the poll wanting
        // another. It is set before the call, because polling starts once the call is active.
        f->answer("GET", ApiEndpoints::activeCall, "{}");
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        QVERIFY(inboundCallAnswered(*f, alice));
        QTRY_COMPARE_WITH_TIMEOUT(f->count("GET", ApiEndpoints::activeCall), 5, 5000);
        QTest::qWait(800); // longer than a retry step
        QCOMPARE(f->count("GET", ApiEndpoints::activeCall), 5);
        // Giving up costs the call nothing but the identifier: it stays up and can still be hung
        // up in the usual way.
        QVERIFY(!f->state().currentSession->serverCallUuid);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
    }

    // The poll has two ways to stop, its limit of five requests and the end of the call. This test
    // hangs up early so that the second is the one at work.
    void serverCallUuidPollEndsWhenTheShownCallChanges()
    {
        auto f = fixture();
        f->answer("GET", ApiEndpoints::activeCall, "{}");
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        QVERIFY(inboundCallAnswered(*f, alice));
        QTRY_VERIFY_WITH_TIMEOUT(f->count("GET", ApiEndpoints::activeCall) >= 1, 5000);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
        const auto asked = f->count("GET", ApiEndpoints::activeCall);
        QTest::qWait(1000); // five retry steps
        // One request may already be under way when the call ends, hence the one extra. Hung up
        // after one request, the count may reach 2; a poll that took no notice of the hang-up
        // would get to 5 within the wait.
        QVERIFY2(
            f->count("GET", ApiEndpoints::activeCall) <= asked + 1, "the poll went on after the call ended");
        // Guards the check above: with five requests already made, the count would stand still
        // because of the limit and prove nothing.
        QVERIFY(f->count("GET", ApiEndpoints::activeCall) < 5);
    }

    void dtmfWhileHeldSendsNothing()
    {
        auto f = fixture();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        QVERIFY(inboundCallAnswered(*f, alice));
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active), 5000);
        // Hold renegotiates the call, which SIP allows only on an established one, so both the far
        // end and the engine must have it confirmed first.
        QTRY_VERIFY_WITH_TIMEOUT(f->service->isSipConfirmed(f->state().currentSession->id), 5000);
        f->controller->toggleHold();
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Held), 5000);
        LogCapture log(engineDebugRules);
        f->controller->sendDtmf(QStringLiteral("5"));
        // Nothing to wait for when nothing should happen, so a fixed pause gives a wrongly sent
        // tone time to reach the log.
        QTest::qWait(300);
        QCOMPARE(
            log.countOf(QStringLiteral("SIP: sendDtmf ignored - no active call (status: CallStatus.held)")),
            1);
        QCOMPARE(log.countOf(QStringLiteral("SIP: DTMF sent")), 0);

        // Taking the call off hold shows that the ignored tone left it usable.
        f->controller->toggleHold();
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Active), 5000);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
    }

    // Declining must leave the first call just as it was, speaker and monitoring included;
    // answering must swap the two calls.
    void waitingCallDeclinedOrAnsweredKeepsTheRightCallShown_data()
    {
        QTest::addColumn<bool>("answerIt");
        QTest::newRow("declined: the first call is shown again") << false;
        QTest::newRow("answered: the answered call is shown") << true;
    }
    void waitingCallDeclinedOrAnsweredKeepsTheRightCallShown()
    {
        QFETCH(bool, answerIt);
        auto f = fixture();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        FarEnd carol(m_peers.kamailio, QStringLiteral("carol"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        // registerBoth() looks at Bob and Alice alone, so Carol needs her own wait before she can
        // call.
        QTRY_COMPARE_WITH_TIMEOUT(carol.service->status(), SipConnectionStatus::Registered, 10000);
        QVERIFY(inboundCallAnswered(*f, alice));
        const QString first = f->state().currentSession->id;
        // The speaker is switched on as a mark: it is off the default path, so the declined row
        // can tell whether the first call kept its settings.
        settle(f->controller->toggleSpeaker());
        QVERIFY(f->state().currentSession->isSpeakerOn);
        QTRY_VERIFY_WITH_TIMEOUT(f->monitor->isMonitoring(), 5000);

        // The waiting call rings beside the first, which stays shown.
        auto waiting = carol.service->makeCall(QStringLiteral("bob"), std::nullopt);
        // A second call goes into the consultation slot whether it came in by itself, as here, or
        // was started for a transfer.
        QTRY_VERIFY_WITH_TIMEOUT(
            f->state().consultSession && f->state().consultSession->status == CallStatus::Ringing, 10000);
        QCOMPARE(f->state().currentSession->id, first);
        const QString second = f->state().consultSession->id;
        if (answerIt) {
            // Goes by id, because answer() without one is for the shown call, which is already
            // active.
            f->controller->answerCall(second);
            QTRY_VERIFY_WITH_TIMEOUT(
                f->shownStatus() == CallStatus::Active && f->state().currentSession->id == second, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Active), 5000);
            // Asked of the engine and not of the shown state: answering has moved the first call
            // into the engine's consultation slot.
            QCOMPARE(f->service->consultSession()->id, first); // still up, no longer the one acted on
            QTRY_VERIFY_WITH_TIMEOUT(f->count("POST", ApiEndpoints::callAnswered(second)) >= 1, 5000);
        } else {
            QVERIFY(f->controller->hangupCall(second, QStringLiteral("attended_transfer_bar")));
            QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Ended), 8000);
            QTRY_VERIFY_WITH_TIMEOUT(
                f->state().currentSession && f->state().currentSession->id == first, 5000);
            QCOMPARE(f->shownStatus(), std::optional(CallStatus::Active));
            // The flag in the session and the actual audio route are checked separately, since one
            // could be reset without the other.
            QVERIFY(f->state().currentSession->isSpeakerOn);
            QVERIFY(f->media->isSpeakerphoneOn());
            QVERIFY(f->monitor->isMonitoring());
            QVERIFY(!f->state().consultSession);
            QVERIFY(alice.lastIs(CallStatus::Active));
        }
        // Acts on the shown call, which is Carol's in the answered row and Alice's in the declined
        // one.
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended) || carol.lastIs(CallStatus::Ended), 5000);
    }

    void reconnectClearsTheConsultationCall()
    {
        auto f = fixture();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        FarEnd carol(m_peers.kamailio, QStringLiteral("carol"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        QTRY_COMPARE_WITH_TIMEOUT(carol.service->status(), SipConnectionStatus::Registered, 10000);
        QVERIFY(inboundCallAnswered(*f, alice));
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active), 5000);
        // The consultation call starts from an established first call, so wait until both ends
        // agree that it is up.
        QTRY_VERIFY_WITH_TIMEOUT(f->confirmed(), 5000);
        QCOMPARE(settle(f->controller->initiateAttendedTransfer(QStringLiteral("carol"))).value,
            std::optional(true));
        QTRY_VERIFY_WITH_TIMEOUT(f->state().consultSession.has_value(), 10000);

        // Signing the phone in as another account drops both calls with the old connection.
        auto other = f->service->initialize(m_ice,
            { .username = QStringLiteral("carol"),
                .password = KamailioServer::user(QStringLiteral("carol")).password,
                .domain = KamailioServer::domain,
                .server = std::nullopt },
            m_peers.kamailio.webSocketUrl().toString());
        QVERIFY(!f->state().consultSession);
        QVERIFY(!f->state().currentSession);
    }

    void refusedTransferShowsItsReasonForAWhile()
    {
        auto f = fixture();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        QVERIFY(inboundCallAnswered(*f, alice));
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active), 5000);
        settle(f->controller->blindTransfer(QStringLiteral("carol"))); // the far end refuses REFER
        // The reason is on show for a short time, so the fast timings must still leave it up
        // longer than the polling interval of this check.
        QTRY_VERIFY_WITH_TIMEOUT(
            f->state().transferStatus && f->state().transferStatus->startsWith("Failed: "), 5000);
        // The transfer is over at once, while its reason stays. Had the flag waited for the text
        // to go, the screen would show a failed transfer as still running.
        QVERIFY(!f->state().isTransferring);
        QTRY_COMPARE_WITH_TIMEOUT(f->state().transferStatus, std::nullopt, 2000);
        // A refused transfer leaves the call with Bob, who can still end it himself.
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
    }

    // The engine no longer has the call the screen shows, so it starts no transfer: nothing
    // may go on showing one under way.
    void transferTheEngineDidNotStartLeavesNothingShown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("blind") << QStringLiteral("blind");
        QTest::newRow("attended") << QStringLiteral("attended");
        QTest::newRow("to a conference") << QStringLiteral("conference");
    }
    void transferTheEngineDidNotStartLeavesNothingShown()
    {
        QFETCH(QString, kind);
        auto f = fixture();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        QVERIFY(inboundCallAnswered(*f, alice));
        // The controller's handler is kept by value and replaced with one that passes on
        // everything except Ended. It goes in after the call is active and before Alice hangs up;
        // the controller then never learns of the end and keeps showing the call.
        const auto report = f->service->onCallStateChanged;
        f->service->onCallStateChanged = [report](const CallSession &c) {
            if (c.status != CallStatus::Ended)
                report(c);
        };
        QVERIFY(alice.service->hangupCurrentCall(486).has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!f->service->currentSession(), 5000);
        // The state the test is about: the engine has dropped the call and the screen has not.
        QVERIFY(f->state().currentSession);

        // The conference transfer is the fall-through, so a new row with some other kind would run
        // that one.
        const auto started = kind == "blind" ? settle(f->controller->blindTransfer(QStringLiteral("carol")))
            : kind == "attended" ? settle(f->controller->initiateAttendedTransfer(QStringLiteral("carol")))
                                 : settle(f->controller->transferToConference(QStringLiteral("800")));
        // The request has to finish and say false. An empty value, which would mean no result,
        // fails here too.
        QCOMPARE(started.value, std::optional(false));
        QVERIFY(!f->state().isTransferring);
        QCOMPARE(f->state().transferStatus, std::nullopt);
    }

    void ensureConnectedShowsOnlyWhereTheReconnectEnds()
    {
        auto f = fixture();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        QVERIFY(registerBoth(*f, alice));
        settle(f->controller->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(f->state().status, SipConnectionStatus::Disconnected, 5000);

        QList<SipConnectionStatus> shown;
        // Connected after the disconnect has settled, so the list holds nothing but what the
        // reconnect shows.
        connect(f->controller.get(), &SipController::stateChanged, this,
            [&] { shown.append(f->state().status); });
        settle(f->controller->ensureConnected());
        QTRY_VERIFY_WITH_TIMEOUT(f->registered(), 10000);
        QTest::qWait(100);
        QVERIFY(!shown.isEmpty());
        // Registered must be the sole status at each change signal: a Connecting or Disconnected
        // along the way would make the screen flicker on a return to the app.
        for (SipConnectionStatus s : shown)
            QCOMPARE(s, SipConnectionStatus::Registered);

        // Already registered: nothing is started again.
        const auto configs = f->count("GET", ApiEndpoints::telephonyConfig);
        // A new start would fetch the configuration first, so an unchanged count shows that none
        // took place.
        settle(f->controller->ensureConnected());
        QCOMPARE(f->count("GET", ApiEndpoints::telephonyConfig), configs);
    }

    // A wrong password is refused by the registrar: the phone says so and sends it no more (the
    // server would ban this address) until the user asks.
    void refusedPasswordShowsTheErrorAndWaitsForTheUser()
    {
        SipServiceOptions options = testEngineOptions();
        // Adds up to 750 ms, so the pause of 1500 ms below outlasts every step twice over.
        options.retrySchedule = { 50ms, 100ms, 150ms, 200ms, 250ms };
        ControllerFixture f(m_peers.kamailio, m_ice, fastTimings(), fastMonitor(), true, options);
        serveTelephonyConfig(
            f.server, m_peers.kamailio, QStringLiteral("bob"), m_ice, QStringLiteral("not-bobs"));
        // Set up before initialize(), or the first REGISTER messages would be missed.
        SipWireCapture wire;
        settle(f.controller->initialize());
        QTRY_COMPARE_WITH_TIMEOUT(f.state().status, SipConnectionStatus::Error, 5000);
        QCOMPARE(f.state().errorMessage, std::optional<QString>(QStringLiteral("Authentication Error")));
        // Taken as a baseline instead of a fixed number: with digest authentication one attempt
        // commonly takes two REGISTERs, one without credentials and one answering the challenge.
        const int sent = wire.sent(QStringLiteral("REGISTER"));
        QVERIFY(sent > 0);
        // Longer than the whole retry schedule; a return from the background is no refresh.
        QTest::qWait(1500);
        settle(f.controller->ensureConnected());
        QTest::qWait(300);
        QCOMPARE(wire.sent(QStringLiteral("REGISTER")), sent);
        QCOMPARE(f.state().status, SipConnectionStatus::Error);
        QCOMPARE(f.state().errorMessage, std::optional<QString>(QStringLiteral("Authentication Error")));

        // The banner's refresh, after the password was put right.
        serveTelephonyConfig(f.server, m_peers.kamailio, QStringLiteral("bob"), m_ice);
        // Fetches the configuration again before registering, which is how the corrected password
        // gets to the engine.
        settle(f.controller->reconnectNow());
        QTRY_VERIFY_WITH_TIMEOUT(f.registered(), 10000);
        QVERIFY(wire.sent(QStringLiteral("REGISTER")) > sent);
    }

    // A 403 or 404 is a definite answer about this user, so asking again by itself is pointless. A
    // 503 may pass, so that row expects the retries.
    void refusedConfigurationIsFetchedAgainOnlyOnRefresh_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        QTest::newRow("403") << 403 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("503: fetched again") << 503 << false;
    }
    void refusedConfigurationIsFetchedAgainOnlyOnRefresh()
    {
        QFETCH(int, status);
        QFETCH(bool, refused);
        SipControllerTimings timings = fastTimings();
        // Retries fall at about 50, 150, 300, 500 and 750 ms after the first failure, all within
        // the pause of 1000 ms below.
        timings.configRetrySchedule = { 50ms, 100ms, 150ms, 200ms, 250ms };
        ControllerFixture f(m_peers.kamailio, m_ice, timings, fastMonitor());
        f.answer(
            "GET", ApiEndpoints::telephonyConfig, R"({"message": "no telephony for this user"})", status);
        settle(f.controller->initialize());
        QCOMPARE(f.state().status, SipConnectionStatus::Error);
        // Counted after initialize() has finished, so the first fetch is part of the baseline and
        // whatever comes on top is a retry.
        const qsizetype fetched = f.count("GET", ApiEndpoints::telephonyConfig);
        QTest::qWait(1000);
        settle(f.controller->ensureConnected());
        if (!refused) {
            // Asks for three of the five scheduled retries, which leaves room for a slow machine.
            // The message prints the count actually reached.
            QVERIFY2(f.count("GET", ApiEndpoints::telephonyConfig) >= fetched + 3,
                qPrintable(QString::number(f.count("GET", ApiEndpoints::telephonyConfig))));
            return;
        }
        QCOMPARE(f.count("GET", ApiEndpoints::telephonyConfig), fetched);
        QCOMPARE(f.state().status, SipConnectionStatus::Error);

        serveTelephonyConfig(f.server, m_peers.kamailio, QStringLiteral("bob"), m_ice);
        settle(f.controller->reconnectNow());
        // Exactly one more: the refresh fetches once, and success leaves no retry behind.
        QCOMPARE(f.count("GET", ApiEndpoints::telephonyConfig), fetched + 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.registered(), 10000);
    }

    void failedStartShowsTheError()
    {
        auto f = fixture();
        f->answer("GET", ApiEndpoints::telephonyConfig, R"({"message": "down"})", 500);
        settle(f->controller->initialize());
        QCOMPARE(f->state().status, SipConnectionStatus::Error);
        // The presence check comes before the text is read, and value_or lets the failure message
        // print even when no error text was set.
        QVERIFY2(
            f->state().errorMessage && f->state().errorMessage->startsWith(QStringLiteral("AppException(")),
            qPrintable(f->state().errorMessage.value_or("none")));
        QVERIFY(!f->state().isAnswering);
    }
};

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestSipController)
#include "tst_sip_controller.moc"
