// Call set-up through the local Kamailio with real media: INVITE -> 200 OK, INVITE -> media flowing,
// and the CPU an established call costs. Figures are printed; time never fails the run.
#include "phone.h"

#include "coturn_server.h"
#include "olvex/test/kamailio_server.h"
#include "olvex/test/media_times.h"
#include "olvex/test/process_cpu.h"
#include "olvex/test/thread_times.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace olvex;
using olvex::test::KamailioServer;
using olvex::testing::mediaClockUs;
using olvex::testing::processCpuSeconds;

namespace {

// Takes a copy, so sorting leaves the caller's list in call order and its first entry still
// belongs to the first call. With an even count the upper of the two middle values is taken: 1, 2,
// 3, 4 gives 3. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// A loopback UDP port nobody answers: the STUN server of this case is dead.
quint16 deadUdpPort()
{
    QUdpSocket probe;
    // Port 0 lets the system pick a free port. The socket closes when the function returns, so the
    // number stays known while the port has no listener.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Runs the event loop until `done` holds, looking every millisecond; false after `timeoutMs`. Not
// QTRY_*: QTest::qWait sleeps 10 ms between rounds of events, and each hop of a call would wait.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer look;
    // The look interval goes straight into the figures as error, so the timer is asked for
    // millisecond accuracy.
    look.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    look.start(1);
    // A condition that already holds returns without a tick of delay. It is evaluated once more
    // after the loop, so `done` must be repeatable, and one that comes true by that last look
    // still counts as success.
    if (!done())
        loop.exec();
    return done();
}

// The first packet of `from`'s audio as it reached `to` over loopback, i.e. as it left `from`; -1 before.
qint64 firstRtpAtUs(const Phone &to)
{
    auto *pc = to.service->currentPeerConnection();
    if (!pc)
        return -1;
    const auto rtp = olvex::webrtc::wireReport(*pc).rtp;
    return rtp.isEmpty() ? -1 : rtp.first().atUs;
}

// A negative result means there is no figure to use yet; the benchmark polls until both sides give
// 0 or more.
double iceCheckMs(const Phone &phone)
{
    auto *pc = phone.service->currentPeerConnection();
    return pc ? olvex::testing::iceCheckMs(olvex::webrtc::setUpReport(*pc)) : -1;
}

// Where a call's set-up time went on each side, ms after the dial.
QString setUpSteps(const Phone &phone, qint64 dialedAtUs)
{
    auto *pc = phone.service->currentPeerConnection();
    if (!pc)
        return {};
    const auto s = olvex::webrtc::setUpReport(*pc);
    // The stamps and the dial time must come from the same clock for the difference to mean
    // anything. Dialled at 5000000 us and stamped at 5012340 us prints 12.3; a negative stamp, a
    // step not reached, prints a dash.
    const auto at = [dialedAtUs](qint64 us) {
        return us < 0 ? QStringLiteral("-") : QString::number((us - dialedAtUs) / 1000.0, 'f', 1);
    };
    return QStringLiteral(
        "%1: started %2, built %3, capturing %4, described %5, checking %6, selected %7, connected %8")
        .arg(phone.user, at(s.startedAtUs), at(s.builtAtUs), at(s.capturingAtUs), at(s.describedAtUs),
            at(s.iceCheckingAtUs), at(s.iceSelectedAtUs), at(olvex::webrtc::wireReport(*pc).connectedAtUs));
}

} // namespace

// Both cases run two phones in this process against a local Kamailio, wait until both are
// registered, then place calls one after another from alice to bob. Latencies are gathered per
// call and summarised after the last one. A wait that runs out fails the case, but a slow figure
// is just printed.
class BenchSipCalls : public QObject {
    Q_OBJECT
private slots:
    void callSetUpAndCost_data()
    {
        // The data rows run the same ten calls twice, so the difference between the two sets of
        // figures shows what a blocked thread adds at the answer.
        QTest::addColumn<int>("busyAfterAnswerMs");
        QTest::newRow("idle UI thread") << 0;
        // As the first call screen of a session keeps the application's UI thread (both phones
        // share this one, so the far end waits too).
        QTest::newRow("UI thread busy 100 ms at the answer") << 100;
    }

    void callSetUpAndCost()
    {
        QFETCH(int, busyAfterAnswerMs);
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false"));
        KamailioServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        olvex::test::CoturnServer turn;
        QString error;
        QVERIFY2(turn.start(&error), qPrintable(error));
        const QList<IceServerEntry> ice { { { turn.stunUrl() }, std::nullopt, std::nullopt } };

        Phone alice("alice", 440, ice), bob("bob", 660, ice);
        for (Phone *p : { &alice, &bob })
            p->registerWith(
                server.webSocketUrl(), KamailioServer::user(p->user).password, KamailioServer::domain);
        // Bob has to be registered before the first dial, or the server has nowhere to send the
        // INVITE.
        QTRY_VERIFY_WITH_TIMEOUT(alice.service->status() == SipConnectionStatus::Registered
                && bob.service->status() == SipConnectionStatus::Registered,
            10000);

        // A user dials a few seconds after sign-in at the earliest; the media stack prepares meanwhile.
        QTest::qWait(2000);
        // Limits the stall to one per call: the flag is set at the first Active report and cleared
        // before the next dial, so later Active reports of the same call pass without a sleep.
        bool busied = false;
        // This handler replaces the phone's own, so it has to go on filling `updates`, which the
        // checks on alice's state depend on.
        alice.service->onCallStateChanged = [&](const CallSession &s) {
            alice.updates.append(s);
            if (busyAfterAnswerMs > 0 && !busied && s.status == CallStatus::Active) {
                busied = true;
                // Sleeping inside the report holds up the event loop before the wait below can see
                // the Active state. In the busy row the INVITE -> 200 OK figure therefore contains
                // the full 100 ms.
                QThread::msleep(ulong(busyAfterAnswerMs));
            }
        };
        constexpr int calls = 10;
        QList<double> toAnswer, toMedia, toRinging, toFirstRtpOut, iceChecks;
        for (int i = 0; i < calls; ++i) {
            // Drops the previous call's reports, so the latest state read below belongs to this
            // call.
            alice.updates.clear();
            busied = false;
            // Two time bases are started together: this one times what the test observes itself,
            // while the media clock value is compared with stamps taken inside the media stack.
            QElapsedTimer clock;
            clock.start();
            const qint64 dialedAtUs = mediaClockUs();
            // The INVITE's arrival at the far end, timed by its event.
            const auto ringingBefore = bob.incoming.size();
            // Set anew for each call because it captures this round's clock and count. Answering
            // inside the report keeps the polling step out of the answer time, and the size check
            // lets just the first report of a call add a ringing figure.
            bob.service->onIncomingCall = [&](const CallSession &s) {
                if (bob.incoming.size() == ringingBefore)
                    toRinging.append(double(clock.nsecsElapsed()) / 1e6);
                bob.incoming.append(s);
                bob.service->answer(s.id);
            };
            auto call = alice.service->makeCall("bob", std::nullopt);
            QVERIFY(waitUntil(
                [&] { return alice.lastIs(CallStatus::Active) && alice.last()->connectedTime; }, 10000));
            // The first "active" may come from early media; the answer is the accepted report.
            QVERIFY(waitUntil([&] { return alice.service->isSipConfirmed(alice.last()->id); }, 10000));
            toAnswer.append(double(clock.nsecsElapsed()) / 1e6);
            QVERIFY(waitUntil([&] { return alice.packetsReceived() > 0; }, 10000));
            toMedia.append(double(clock.nsecsElapsed()) / 1e6);
            // Polling delay does not enter this figure, since the packet carries its own stamp:
            // dialled at 2000000 us and stamped at 2095400 us gives 95.4 ms however late the loop
            // notices.
            QVERIFY(waitUntil([&] { return firstRtpAtUs(bob) > 0; }, 10000));
            toFirstRtpOut.append(double(firstRtpAtUs(bob) - dialedAtUs) / 1000.0);
            QVERIFY(waitUntil([&] { return iceCheckMs(alice) >= 0 && iceCheckMs(bob) >= 0; }, 5000));
            // Two values per call, one from each side, so ten calls give twenty samples.
            iceChecks << iceCheckMs(alice) << iceCheckMs(bob);
            if (i < 3)
                qInfo().noquote() << QStringLiteral("call %1, ms after the dial: %2; %3; first RTP out %4")
                                         .arg(i + 1)
                                         .arg(setUpSteps(alice, dialedAtUs), setUpSteps(bob, dialedAtUs))
                                         .arg(toFirstRtpOut.last(), 0, 'f', 1);

            // CPU is measured once, on the last call, after its set-up figures have been taken, so
            // the five seconds do not disturb them.
            if (i == calls - 1) {
                const double before = processCpuSeconds();
                const auto threadsBefore = olvex::testing::threadTimes();
                QTest::qWait(5000);
                // CPU seconds divided by five seconds of wall time and by the two phones sharing
                // the process: 0.30 s used gives 0.03, printed as 3.00 %.
                const double perCallSide = (processCpuSeconds() - before) / 5.0 / 2.0;
                qInfo().noquote() << QStringLiteral(
                    "established call, tone sources: %1 % of one core per side (target <= 3.5 %, with the "
                    "sound server's devices in bench_webrtc_call)")
                                         .arg(perCallSide * 100, 0, 'f', 2);
                for (const auto &row :
                    olvex::testing::threadShares(threadsBefore, olvex::testing::threadTimes(), 5.0, 2))
                    qInfo().noquote() << QStringLiteral("  thread %1 %2 %, %3 wake-ups/s")
                                             .arg(row.name, -18)
                                             .arg(row.percent, 0, 'f', 2)
                                             .arg(row.wakeUpsPerSecond, 0, 'f', 0);
            }
            alice.service->hangupCurrentCall(486);
            // Both ends must report the end before the next dial, so that calls never overlap.
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended) && bob.lastIs(CallStatus::Ended), 10000);
        }
        // Puts back a plain recording handler, because the one used during the calls refers to
        // local variables that are destroyed before alice.
        alice.service->onCallStateChanged = [&alice](const CallSession &s) { alice.updates.append(s); };
        // The first call is shown apart so that one-time start-up costs do not blur the rest; the
        // median covers the other nine.
        qInfo().noquote() << QStringLiteral(
            "call -> INVITE at the far end: first call %1 ms, later calls median %2 ms")
                                 .arg(toRinging.value(0), 0, 'f', 1)
                                 .arg(median(toRinging.mid(1)), 0, 'f', 1);
        qInfo().noquote() << QStringLiteral("call -> first RTP out: first call %1 ms (target 150 ms), later "
                                            "calls median %2 ms (target 120 ms)")
                                 .arg(toFirstRtpOut.value(0), 0, 'f', 1)
                                 .arg(median(toFirstRtpOut.mid(1)), 0, 'f', 1);
        // Taking the maximum needs a non-empty list. That holds here because a failed wait leaves
        // the function before this point.
        qInfo().noquote() << QStringLiteral(
            "ICE checks, first pair to check -> selected pair: median %1 ms, max %2 ms "
            "(both sides, target 20 ms)")
                                 .arg(median(iceChecks), 0, 'f', 1)
                                 .arg(*std::max_element(iceChecks.cbegin(), iceChecks.cend()), 0, 'f', 1);
        // This median and the next include the first call: of ten sorted values the sixth is
        // printed.
        qInfo().noquote() << QStringLiteral("INVITE -> 200 OK: median %1 ms over %2 calls")
                                 .arg(median(toAnswer), 0, 'f', 1)
                                 .arg(calls);
        qInfo().noquote() << QStringLiteral("INVITE -> media flowing: median %1 ms over %2 calls")
                                 .arg(median(toMedia), 0, 'f', 1)
                                 .arg(calls);
    }

    // What a dead STUN server costs a call: gathering may not wait for its time-out.
    void callSetUpWithAnUnreachableStunServer()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false"));
        KamailioServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QList<IceServerEntry> ice { { { QStringLiteral("stun:127.0.0.1:%1").arg(deadUdpPort()) },
            std::nullopt, std::nullopt } };
        Phone alice("alice", 440, ice), bob("bob", 660, ice);
        for (Phone *p : { &alice, &bob })
            p->registerWith(
                server.webSocketUrl(), KamailioServer::user(p->user).password, KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(alice.service->status() == SipConnectionStatus::Registered
                && bob.service->status() == SipConnectionStatus::Registered,
            10000);
        QTest::qWait(2000);

        QList<double> toRinging, toMedia;
        // Bob's own incoming-call handler stays in place here, and the loop relies on it to append
        // to `bob.incoming`.
        for (int i = 0; i < 5; ++i) {
            alice.updates.clear();
            QElapsedTimer clock;
            clock.start();
            // Read before dialling, so an INVITE from an earlier round cannot be taken for this
            // one.
            const auto before = bob.incoming.size();
            auto call = alice.service->makeCall("bob", std::nullopt);
            // The QTRY waits poll more coarsely than waitUntil(), and the answer is sent after
            // this one returns. Both figures carry that step, which matters when comparing them
            // with the case above.
            QTRY_VERIFY_WITH_TIMEOUT(bob.incoming.size() > before, 10000);
            toRinging.append(double(clock.nsecsElapsed()) / 1e6);
            bob.service->answer(bob.incoming.last().id);
            QTRY_VERIFY_WITH_TIMEOUT(alice.packetsReceived() > 0, 10000);
            toMedia.append(double(clock.nsecsElapsed()) / 1e6);
            alice.service->hangupCurrentCall(486);
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended) && bob.lastIs(CallStatus::Ended), 10000);
        }
        qInfo().noquote() << QStringLiteral("unreachable STUN: call -> INVITE at the far end median %1 ms, "
                                            "call -> media flowing median %2 ms over %3 calls")
                                 .arg(median(toRinging), 0, 'f', 1)
                                 .arg(median(toMedia), 0, 'f', 1)
                                 .arg(toRinging.size());
    }
};

QTEST_GUILESS_MAIN(BenchSipCalls)
#include "bench_sip_calls.moc"
