// How much the controller adds to each engine report, and what a registered, idle client costs.
#include "controller_fixture.h"

#include "coturn_server.h"

#include "olvex/test/process_cpu.h"
#include "olvex/test/settle.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>

using namespace olvex;
using namespace olvex::testing;
using olvex::test::KamailioServer;

namespace {

// Counts the calling thread alone, so both readings of a difference must be taken on the thread
// being measured. 3 s and 250000000 ns give 3.25.
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// An unset, non-numeric, zero or negative variable falls back to 60 seconds; "30" gives a shorter
// run of 30.
int idleSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("OLVEX_BENCH_IDLE_SECONDS", &ok);
    return ok && s > 0 ? s : 60;
}

} // namespace

// One Kamailio and one STUN server serve both cases, while each case builds its own controller and
// registers it afresh. One case measures CPU with nothing happening, the other the time spent
// handling a report.
class BenchSipController : public QObject {
    Q_OBJECT

    KamailioServer m_kamailio;
    olvex::test::CoturnServer m_turn;
    // Filled in initTestCase(), since the STUN address is taken from the server once it has
    // started.
    QList<IceServerEntry> m_ice;

private slots:
    // Qt Test runs this once before the cases and skips them if a check here fails, so they can
    // count on both servers being up.
    void initTestCase()
    {
        QVERIFY2(m_kamailio.start(), qPrintable(m_kamailio.errorString()));
        QString error;
        QVERIFY2(m_turn.start(&error), qPrintable(error));
        m_ice = { IceServerEntry { { m_turn.stunUrl() }, std::nullopt, std::nullopt } };
    }

    // A registered client with no call: its timers must be quiet.
    void idleCpuWhileRegistered()
    {
        ControllerFixture f(m_kamailio, m_ice, {}, {});
        settle(f.controller->initialize());
        QTRY_VERIFY_WITH_TIMEOUT(f.registered(), 10000);
        QTest::qWait(1000); // let start-up settle
        // Start-up work is left out by reading both CPU counters after the settling second. The
        // thread figure shows this event loop's own share, the process figure adds the library
        // threads.
        const double thread0 = threadCpuSeconds(), process0 = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop idle; // QTest::qWait would wake every 10 ms itself
        QTimer::singleShot(idleSeconds() * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        // Divides by the time that really passed, not the nominal length, as the timer may fire
        // late. 0.030 CPU seconds over 60.0 s prints 0.050 %.
        const double seconds = wall.elapsed() / 1000.0;
        qInfo().noquote() << QStringLiteral(
            "idle registered client over %1 s: main thread %2 % of one core, process %3 %")
                                 .arg(seconds, 0, 'f', 1)
                                 .arg(100 * (threadCpuSeconds() - thread0) / seconds, 0, 'f', 3)
                                 .arg(100 * (processCpuSeconds() - process0) / seconds, 0, 'f', 3);
        // A client that lost its registration on the way would make the idle figure meaningless,
        // so the state is checked again at the end.
        QVERIFY(f.registered());
    }

    // From the engine's report to SipState replaced, for the updates of a live call (mute toggles).
    void overheadPerCallEvent()
    {
        ControllerFixture f(m_kamailio, m_ice, {}, {});
        FarEnd alice(m_kamailio, QStringLiteral("alice"), m_ice);
        settle(f.controller->initialize());
        QTRY_VERIFY_WITH_TIMEOUT(
            f.registered() && alice.service->status() == SipConnectionStatus::Registered, 10000);
        // The controller under test is the called side, bob. The call is taken through ringing,
        // answer and SIP confirmation first, so the reports of call set-up stay out of the
        // samples.
        auto call = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownStatus(), std::optional(CallStatus::Ringing), 10000);
        f.controller->answer();
        QTRY_COMPARE_WITH_TIMEOUT(f.shownStatus(), std::optional(CallStatus::Active), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.service->isSipConfirmed(f.state().currentSession->id), 5000);

        QList<qint64> nanos;
        QList<qint64> wholeNanos; // the report handled in full: tones, reports, monitoring restarted
        QElapsedTimer clock;
        bool timing = false;
        // The controller's handler has to be saved before it is replaced, because the wrapper
        // calls it to do the real work.
        auto controllerReport = f.service->onCallStateChanged;
        // One clock gives two figures: the state change emitted during the call to the saved
        // handler ends the short one, and the handler's return ends the long one.
        f.service->onCallStateChanged = [&](const CallSession &s) {
            timing = true;
            clock.start();
            controllerReport(s);
            wholeNanos.append(clock.nsecsElapsed());
        };
        connect(f.controller.get(), &SipController::stateChanged, this, [&] {
            // Takes just the first state change after a report starts. Further changes from the
            // same report find the flag cleared and add no sample.
            if (timing) {
                nanos.append(clock.nsecsElapsed());
                timing = false;
            }
        });
        for (int i = 0; i < 100; ++i) {
            // The old value is read before toggling, and waiting for it to flip keeps one toggle
            // in flight at a time.
            const bool muted = f.state().currentSession->isMuted;
            f.controller->toggleMute();
            QTRY_VERIFY_WITH_TIMEOUT(f.state().currentSession->isMuted != muted, 2000);
        }
        // The at() and last() calls below need at least one sample.
        QVERIFY(!nanos.isEmpty());
        std::sort(nanos.begin(), nanos.end());
        std::sort(wholeNanos.begin(), wholeNanos.end());
        // With 100 samples the median is index 50 and p95 is index 95. Dividing nanoseconds by
        // 1000 gives microseconds.
        qInfo().noquote() << QStringLiteral("whole handling per call event: median %1 us, p95 %2 us")
                                 .arg(wholeNanos.at(wholeNanos.size() / 2) / 1000.0, 0, 'f', 1)
                                 .arg(wholeNanos.at(wholeNanos.size() * 95 / 100) / 1000.0, 0, 'f', 1);
        qInfo().noquote() << QStringLiteral(
            "controller overhead per call event: median %1 us, p95 %2 us, max %3 us (%4 events)")
                                 .arg(nanos.at(nanos.size() / 2) / 1000.0, 0, 'f', 1)
                                 .arg(nanos.at(nanos.size() * 95 / 100) / 1000.0, 0, 'f', 1)
                                 .arg(nanos.last() / 1000.0, 0, 'f', 1)
                                 .arg(nanos.size());
        // The session must be gone before the function returns, so that neither client is torn
        // down in the middle of a call.
        f.controller->hangup(QStringLiteral("bench"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.state().currentSession, 5000);
    }
};

QTEST_GUILESS_MAIN(BenchSipController)
#include "bench_sip_controller.moc"
