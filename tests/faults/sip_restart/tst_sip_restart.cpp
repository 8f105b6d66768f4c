// The SIP server goes away and comes back under a signed-in telephone: the user sees the loss,
// the phone registers again within one retry interval of the server's return (once), and a call
// goes on through the outage, its dialog whole again afterwards; one that cannot be kept ends with
// its reason instead of hanging, and the next call works without a restart.
#include "controller_fixture.h"

#include <olvex/test/call_peers.h>
#include <olvex/test/scenario_report.h>
#include <olvex/test/settle.h>

using namespace olvex;
using namespace olvex::testing;

namespace {

using Schedule = std::vector<std::chrono::milliseconds>;

const Schedule shortSchedule { 100ms, 200ms, 400ms, 800ms, 1600ms };

SipServiceOptions engineOptions(Schedule schedule)
{
    SipServiceOptions options = testEngineOptions();
    options.retrySchedule = std::move(schedule);
    return options;
}

// Every status the screens were shown, in order.
struct ShownStatuses {
    QList<SipConnectionStatus> list;
    explicit ShownStatuses(SipController &controller)
    {
        QObject::connect(&controller, &SipController::stateChanged, &controller, [this, &controller] {
            if (list.isEmpty() || list.last() != controller.state().status)
                list.append(controller.state().status);
        });
    }
    int count(SipConnectionStatus status, qsizetype from = 0) const
    {
        return int(list.mid(from).count(status));
    }
};

} // namespace

class TestSipRestart : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;
    QList<IceServerEntry> m_ice;

    std::unique_ptr<ControllerFixture> signedIn(Schedule schedule)
    {
        return std::make_unique<ControllerFixture>(m_peers.kamailio, m_ice, SipControllerTimings(),
            QualityMonitorIntervals(), true, engineOptions(std::move(schedule)));
    }

private slots:
    void initTestCase()
    {
        OLVEX_START_CALL_PEERS(m_peers);
        m_ice = { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
    }

    void idleOutage_data()
    {
        QTest::addColumn<Schedule>("schedule");
        QTest::addColumn<int>("downMs");
        QTest::newRow("down 1 s") << shortSchedule << 1000;
        // Longer than the whole schedule (3.1 s): the phone must not have given up.
        QTest::newRow("down 8 s, past the schedule") << shortSchedule << 8000;
        QTest::newRow("down 10 s, real schedule") << SipServiceOptions().retrySchedule << 10000;
    }
    void idleOutage()
    {
        QFETCH(Schedule, schedule);
        QFETCH(int, downMs);
        ScenarioReport report(QStringLiteral("sip restart idle, %1").arg(QTest::currentDataTag()));
        auto f = signedIn(schedule);
        ShownStatuses shown(*f->controller);
        settle(f->controller->initialize());
        QTRY_VERIFY_WITH_TIMEOUT(f->registered(), 10000);

        QVERIFY(m_peers.kamailio.stop());
        QTRY_VERIFY_WITH_TIMEOUT(!f->registered(), 5000);
        QTest::qWait(downMs);
        QVERIFY(!f->registered());
        const qsizetype before = shown.list.size();
        // The wait pending when the server returns: the phone is back within it.
        const auto interval = schedule[std::min(size_t(f->service->retryCount()), schedule.size()) - 1];
        QVERIFY2(m_peers.kamailio.start(), qPrintable(m_peers.kamailio.errorString()));
        report.faultEnded();
        QTRY_VERIFY_WITH_TIMEOUT(f->registered(), int(interval.count()) + 3000);
        report.recovered();
        QVERIFY2(
            report.recoveryMs <= interval.count() + 1500, qPrintable(QString::number(report.recoveryMs)));
        // One registration, and it stays.
        QTest::qWait(500);
        QCOMPARE(shown.count(SipConnectionStatus::Registered, before), 1);
        QVERIFY(f->registered());
        report.survived = true;
    }

    // The audio goes between the two phones, not through the SIP server: a call outlives the server's
    // restart, and once both are registered again its dialog works again (the far end's hang-up reaches us).
    void callOutlivesTheOutage_data()
    {
        QTest::addColumn<Schedule>("schedule");
        QTest::addColumn<int>("downMs");
        QTest::newRow("down 1 s") << shortSchedule << 1000;
        QTest::newRow("down 10 s, real schedule") << SipServiceOptions().retrySchedule << 10000;
    }
    void callOutlivesTheOutage()
    {
        QFETCH(Schedule, schedule);
        QFETCH(int, downMs);
        ScenarioReport report(QStringLiteral("sip restart during a call, %1").arg(QTest::currentDataTag()));
        auto f = signedIn(schedule);
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice, 440, engineOptions(schedule));
        settle(f->controller->initialize());
        QTRY_VERIFY_WITH_TIMEOUT(
            f->registered() && alice.service->status() == SipConnectionStatus::Registered, 10000);
        auto call = f->controller->makeCall(QStringLiteral("alice"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.incoming.isEmpty(), 10000);
        alice.service->answer(alice.incoming.last().id);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Active), 10000);
        const auto packets = [](SipService &service) {
            auto *pc = service.currentPeerConnection();
            return pc ? webrtc::playoutReport(*pc, 440).rtpPackets : -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(packets(*f->service) > 0 && packets(*alice.service) > 0, 5000);

        QVERIFY(m_peers.kamailio.stop());
        QTRY_VERIFY_WITH_TIMEOUT(!f->registered(), 5000);
        // Both ends keep the call, and its audio, for the whole outage.
        const qint64 ourBefore = packets(*f->service), theirBefore = packets(*alice.service);
        QTest::qWait(downMs);
        QCOMPARE(f->shownStatus(), std::optional(CallStatus::Active));
        QCOMPARE(alice.service->currentSession()->status, CallStatus::Active);
        const double seconds = downMs / 1000.0;
        const double ours = (packets(*f->service) - ourBefore) / seconds,
                     theirs = (packets(*alice.service) - theirBefore) / seconds;
        std::printf("during the outage: %.1f packets/s in, %.1f out\n", ours, theirs);
        QVERIFY2(
            ours > 45 && theirs > 45, qPrintable(QStringLiteral("%1 / %2 packets/s").arg(ours).arg(theirs)));
        QVERIFY(!f->registered());

        QVERIFY2(m_peers.kamailio.start(), qPrintable(m_peers.kamailio.errorString()));
        report.faultEnded();
        QTRY_VERIFY_WITH_TIMEOUT(
            f->registered() && alice.service->status() == SipConnectionStatus::Registered,
            int(schedule.back().count()) + 5000);
        report.recovered();
        std::printf(
            "registered again %lld ms after the restart\n", static_cast<long long>(report.recoveryMs));
        // The refreshed dialog carries a hang-up from the far end to us.
        QTest::qWait(3000);
        QCOMPARE(f->shownStatus(), std::optional(CallStatus::Active));
        QVERIFY(alice.service->hangupCurrentCall(486));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().hasActiveCall(), 5000);
        QVERIFY(f->service->currentSession() == std::nullopt);
        report.survived = true;
    }

    // A far end that went away during the outage cannot be reached again: the kept call ends with its
    // reason instead of hanging, and the next call works without a restart.
    void callWhoseFarEndLeftEndsWithItsReason()
    {
        ScenarioReport report(QStringLiteral("sip restart during a call, far end gone"));
        auto f = signedIn(shortSchedule);
        auto alice = std::make_unique<FarEnd>(
            m_peers.kamailio, QStringLiteral("alice"), m_ice, 440, engineOptions(shortSchedule));
        settle(f->controller->initialize());
        QTRY_VERIFY_WITH_TIMEOUT(
            f->registered() && alice->service->status() == SipConnectionStatus::Registered, 10000);
        auto call = f->controller->makeCall(QStringLiteral("alice"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!alice->incoming.isEmpty(), 10000);
        alice->service->answer(alice->incoming.last().id);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Active), 10000);

        QVERIFY(m_peers.kamailio.stop());
        alice.reset(); // its goodbye cannot cross
        QVERIFY2(m_peers.kamailio.start(), qPrintable(m_peers.kamailio.errorString()));
        report.faultEnded();
        QString reason;
        QObject::connect(f->controller.get(), &SipController::stateChanged, f->controller.get(), [&] {
            if (const auto &s = f->state().currentSession; s && s->status == CallStatus::Ended)
                reason = s->endReasonText();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().hasActiveCall(), 20000);
        report.recovered();
        QVERIFY2(reason == QLatin1String("Call ended: no audio connection")
                || reason == QLatin1String("Connection lost"),
            qPrintable(reason));
        QTRY_VERIFY_WITH_TIMEOUT(f->registered(), 8000);

        FarEnd carol(m_peers.kamailio, QStringLiteral("carol"), m_ice);
        QTRY_COMPARE_WITH_TIMEOUT(carol.service->status(), SipConnectionStatus::Registered, 10000);
        auto again = f->controller->makeCall(QStringLiteral("carol"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!carol.incoming.isEmpty(), 10000);
        carol.service->answer(carol.incoming.last().id);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Active), 10000);
        f->controller->hangup(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().hasActiveCall(), 5000);
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestSipRestart)
#include "tst_sip_restart.moc"
