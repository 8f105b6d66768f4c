// The SIP server goes away and comes back under a signed-in telephone: the user sees the loss,
// the phone registers again within one retry interval of the server's return (once), and a call
// cut by the loss ends instead of hanging, with the next call working without a restart.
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
    int count(SipConnectionStatus status, qsizetype from = 0) const { return int(list.mid(from).count(status)); }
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
        QVERIFY2(report.recoveryMs <= interval.count() + 1500, qPrintable(QString::number(report.recoveryMs)));
        // One registration, and it stays.
        QTest::qWait(500);
        QCOMPARE(shown.count(SipConnectionStatus::Registered, before), 1);
        QVERIFY(f->registered());
        report.survived = true;
    }

    void callCutByTheOutageEndsAndTheNextCallWorks()
    {
        ScenarioReport report(QStringLiteral("sip restart during a call"));
        auto f = signedIn(shortSchedule);
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        settle(f->controller->initialize());
        QTRY_VERIFY_WITH_TIMEOUT(f->registered() && alice.service->status() == SipConnectionStatus::Registered, 10000);
        auto call = f->controller->makeCall(QStringLiteral("alice"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.incoming.isEmpty(), 10000);
        alice.service->answer(alice.incoming.last().id);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Active), 10000);

        QVERIFY(m_peers.kamailio.stop());
        // The call does not linger on a screen that can no longer end it at the far end.
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().hasActiveCall(), 5000);
        QVERIFY(!f->registered());
        QVERIFY2(m_peers.kamailio.start(), qPrintable(m_peers.kamailio.errorString()));
        report.faultEnded();
        QTRY_VERIFY_WITH_TIMEOUT(f->registered() && alice.service->status() == SipConnectionStatus::Registered, 8000);
        report.recovered();
        QVERIFY(!f->service->currentSession());

        const qsizetype rung = alice.incoming.size();
        auto again = f->controller->makeCall(QStringLiteral("alice"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(alice.incoming.size() > rung, 10000);
        alice.service->answer(alice.incoming.last().id);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownStatus(), std::optional(CallStatus::Active), 10000);
        f->controller->hangup(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().hasActiveCall(), 5000);
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestSipRestart)
#include "tst_sip_restart.moc"
