/*
 * Builds pairs of call endpoints inside this one process, connects them by offer, answer and
 * remote description, and prints how long set-up takes and how much CPU a running call uses. Media
 * is judged by polling: a call counts as up once both ends have played out decoded audio, and a
 * timeout gives -1. The endpoints get their configuration from a local TURN server that has to be
 * started before the first measurement. The cold-start case runs this same executable again as a
 * child process, which hands its figures back as one tagged line of text.
 */
#include "call_endpoint.h"
#include <olvex/test/media_times.h>
#include <olvex/test/process_cpu.h>
#include <olvex/test/settle.h>
#include <olvex/test/thread_times.h>

#include <coturn_server.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstring>

using olvex::testing::await;
using olvex::testing::processCpuSeconds;

using namespace olvex::platform;

namespace {

// Waits (1 ms steps) until both ends play out decoded audio; returns the call's clock
// then, or -1 after `timeoutMs`.
qint64 waitForMedia(const CallEndpoint &a, const CallEndpoint &b, const QElapsedTimer &call, int timeoutMs)
{
    // Limits the waiting alone. `call` may have been running for a while already, so the timeout
    // counts from here while the result counts from the start of the call.
    QElapsedTimer clock;
    clock.start();
    while (a.heard(0).decodedBuffers == 0 || b.heard(0).decodedBuffers == 0) {
        if (clock.elapsed() > timeoutMs)
            return -1;
        // Lets the event loop run between polls, so work queued for this thread goes on while the
        // function waits.
        QTest::qWait(1);
    }
    return call.elapsed();
}

// Waits until the far end got the first packet of `from`'s audio (on loopback: when it left); its
// time, monotonic clock, or -1 after `timeoutMs`.
qint64 firstRtpAtUs(const CallEndpoint &to, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Takes the time stored with the packet and not the time of this poll, so neither the 1 ms
        // step nor a late call of this function shifts the result.
        const auto rtp = olvex::webrtc::wireReport(*to.pc).rtp;
        if (!rtp.isEmpty())
            return rtp.first().atUs;
        QTest::qWait(1);
    }
    return -1;
}

double iceCheckMs(const CallEndpoint &side)
{
    return olvex::testing::iceCheckMs(olvex::webrtc::setUpReport(*side.pc));
}

// Its presence in the environment is what counts, not its value: it turns the first-call test into
// the child that measures, in place of the parent that starts children.
constexpr const char *firstCallChild = "OLVEX_BENCH_FIRST_CALL_CHILD";
// Printed by the child and searched for by the parent in output that also holds the test log.
constexpr const char *firstCallTag = "first and warm call:";

// Sorts its own copy, so the caller's list keeps its order. With an even count it takes the upper
// of the two middle values: 3, 5, 8, 9 gives index 2, which is 8. An empty list gives -1.
template <class T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? T(-1) : values.at(values.size() / 2);
}

} // namespace

// Figures only: never fails on time.
class BenchWebRtcCall : public QObject {
    Q_OBJECT

    olvex::test::CoturnServer m_turn;
    // Built anew at each use, because the server's address is asked for after initTestCase() has
    // started it.
    PeerConnectionConfig config() const { return { .iceServers = { { { m_turn.stunUrl() }, {}, {} } } }; }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_turn.start(&error), qPrintable(error));
        // As at application start: the plug-in is created, then the certificate is made meanwhile.
        olvex::webrtc::createGstWebRtcMedia({ .loopbackOnly = true });
        // Keeps that preparation out of the first offer timed below.
        QTest::qWait(1500);
    }

    void createOfferToMediaFlowing()
    {
        // Times in whole milliseconds, one entry per call; the ICE list gets two entries per call,
        // one from each end.
        QList<qint64> totals, rtpOut;
        QList<double> iceChecks;
        for (int call = 0; call < 5; ++call) {
            CallEndpoint caller(440, config());
            CallEndpoint callee(880, config());
            // Started after both endpoints exist, so building them is not part of any figure.
            QElapsedTimer clock;
            clock.start();
            // A second start time, on the clock the packet times are compared with. With a start
            // of 2000000 us and a first packet at 2085400 us, the entry in `rtpOut` is 85 ms, the
            // rest being cut off by the integer division.
            const qint64 startUs = olvex::testing::mediaClockUs();
            const QString offer = await(caller.pc->createOffer());
            const qint64 offered = clock.elapsed();
            const QString answer = await(callee.pc->createAnswer(offer));
            const qint64 answered = clock.elapsed();
            await(caller.pc->setRemoteDescription(answer));
            const qint64 media = waitForMedia(caller, callee, clock, 10000);
            QVERIFY(media >= 0);
            const qint64 firstOut = firstRtpAtUs(callee, 1000);
            QVERIFY(firstOut >= 0);
            totals.append(media);
            rtpOut.append((firstOut - startUs) / 1000);
            iceChecks << iceCheckMs(caller) << iceCheckMs(callee);
            printf("call %d: offer %lld ms, answer %lld ms, caller's first RTP out at %lld ms, ICE checks "
                   "%.1f / %.1f ms, "
                   "decoded audio both ways at %lld ms (50 ms of it jitter buffer)\n",
                call + 1, static_cast<long long>(offered), static_cast<long long>(answered - offered),
                static_cast<long long>(rtpOut.last()), iceCheckMs(caller), iceCheckMs(callee),
                static_cast<long long>(media));
        }
        // The medians below index straight into the lists, so both must be sorted first, and
        // last() is the maximum for the same reason. They cannot be empty here: a call without
        // media has already left the function through QVERIFY.
        std::sort(totals.begin(), totals.end());
        std::sort(iceChecks.begin(), iceChecks.end());
        printf("create-offer to decoded audio both ways: median %lld ms (target 150 ms on loopback)\n",
            static_cast<long long>(totals.at(totals.size() / 2)));
        printf("create-offer to the caller's first RTP out: median %lld ms (target 120 ms)\n",
            static_cast<long long>(median(rtpOut)));
        printf(
            "ICE checks, first pair to check -> selected pair: median %.1f ms, max %.1f ms (target 20 ms)\n",
            iceChecks.at(iceChecks.size() / 2), iceChecks.last());
    }

    // create-offer to decoded audio both ways of a new call; -1 when media does not flow.
    qint64 timedCall(CallEndpoint &caller, CallEndpoint &callee)
    {
        // Qt Test does not run this helper as a test, although it stands among the private slots,
        // because it takes arguments. The endpoints come ready made, so their construction is not
        // timed.
        QElapsedTimer clock;
        clock.start();
        const QString offer = await(caller.pc->createOffer());
        const QString answer = await(callee.pc->createAnswer(offer));
        await(caller.pc->setRemoteDescription(answer));
        return waitForMedia(caller, callee, clock, 10000);
    }

    // The first call of a process right after registration, with a user state that has no GStreamer
    // registry yet, against later calls; a process of its own per run. As in the application, the
    // call's elements start loading when the media module is (after the first frame) and the
    // registration starts the warm-up; it comes at once (a stored session signing in while the
    // registry is still being built), or once the elements are in (a user who typed a password).
    void firstCallAfterRegistrationAgainstWarmCalls_data()
    {
        // The row's name also goes to the child on its command line, so each child runs one row.
        QTest::addColumn<bool>("registeredAtOnce");
        QTest::newRow("registered at once") << true;
        QTest::newRow("registered after the load") << false;
    }

    void firstCallAfterRegistrationAgainstWarmCalls()
    {
        QFETCH(bool, registeredAtOnce);
        // The child's half. It has to return before the parent's half, or each child would start
        // children of its own.
        if (qEnvironmentVariableIsSet(firstCallChild)) {
            QElapsedTimer load;
            load.start();
            QThreadPool::globalInstance()->start(&olvex::webrtc::loadCallElements);
            CallEndpoint caller(440, config());
            CallEndpoint callee(880, config());
            // Stays -1 in the row that does not wait for the load; the parent then leaves the
            // figure out of its report.
            qint64 loaded = -1;
            if (!registeredAtOnce) {
                // The endpoints were built while the load ran, so the time read next ends when
                // both are done.
                QThreadPool::globalInstance()->waitForDone(60000);
                loaded = load.elapsed();
            }
            // Stands before timedCall() starts its clock, so time spent inside this call itself is
            // not counted in the first call.
            caller.media->prepare(); // as registration does
            const qint64 first = timedCall(caller, callee);
            QList<qint64> warm;
            for (int call = 0; call < 3; ++call) {
                // New endpoints for each warm call: what stays warm is the process, not the
                // connection.
                CallEndpoint nextCaller(440, config());
                CallEndpoint nextCallee(880, config());
                warm.append(timedCall(nextCaller, nextCallee));
            }
            // The parent relies on this layout: the tag, then first, warm and load times in that
            // order, parted by spaces and ended by a newline.
            printf("%s %lld %lld %lld\n", firstCallTag, static_cast<long long>(first),
                static_cast<long long>(median(warm)), static_cast<long long>(loaded));
            return;
        }
        QList<qint64> firsts, warms, loads;
        for (int run = 0; run < 5; ++run) {
            // A new directory per run, so that no run finds the registry written by the one
            // before. It outlives the child, which is waited for within the same iteration.
            QTemporaryDir state;
            QVERIFY(state.isValid());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(firstCallChild), QStringLiteral("1"));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), state.filePath(QStringLiteral("cache")));
            env.insert(QStringLiteral("GST_REGISTRY"), state.filePath(QStringLiteral("registry.bin")));
            QProcess child;
            child.setProcessEnvironment(env);
            // Puts error output into the text that is shown when the child fails.
            child.setProcessChannelMode(QProcess::MergedChannels);
            // Runs this executable with "function:row", which limits the child to this test and
            // the current row.
            child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("firstCallAfterRegistrationAgainstWarmCalls:%1")
                        .arg(QString::fromLatin1(QTest::currentDataTag())) });
            QVERIFY(child.waitForFinished(60000));
            const QString output = QString::fromUtf8(child.readAll());
            const qsizetype at = output.indexOf(QLatin1String(firstCallTag));
            QVERIFY2(child.exitCode() == 0 && at >= 0, qPrintable(output.right(2000)));
            // Takes the rest of the tagged line. "first and warm call: 412 131 -1" leaves " 412
            // 131 -1", which splits into 412, 131 and -1; without SkipEmptyParts the leading space
            // would add an empty fourth value and fail the count below.
            const QStringList values = output.mid(at + qsizetype(strlen(firstCallTag)))
                                           .section(QLatin1Char('\n'), 0, 0)
                                           .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QCOMPARE(values.size(), 3);
            firsts.append(values[0].toLongLong());
            warms.append(values[1].toLongLong());
            loads.append(values[2].toLongLong());
            printf("%s, run %d: first call %s ms, warm call %s ms", QTest::currentDataTag(), run + 1,
                qPrintable(values[0]), qPrintable(values[1]));
            // The short format has no place for the argument, which printf then ignores.
            printf(registeredAtOnce ? "\n" : ", loading the call's elements before %s ms\n",
                qPrintable(values[2]));
        }
        // The ratio compares the two medians, not run with run: 300 ms against 200 ms prints
        // 1.50x. A warm median of 0 or -1 prints 0.00x.
        const qint64 first = median(firsts), warm = median(warms);
        printf("first call %s, fresh GStreamer registry: median %lld ms, warm call %lld ms: %.2fx (target "
               "1.5x)\n",
            QTest::currentDataTag(), static_cast<long long>(first), static_cast<long long>(warm),
            warm > 0 ? double(first) / double(warm) : 0.0);
        if (!registeredAtOnce)
            printf("loading the call's elements with a fresh registry: median %lld ms\n",
                static_cast<long long>(median(loads)));
    }

    // The audio page's microphone test: its level row shows once the capture is open, and the
    // first level comes with the first tick of its 100 ms timer.
    void microphoneTestToFirstLevel()
    {
        // Probes for a sound server. A missing pactl fails the wait and a server it cannot reach
        // gives a non-zero exit code; both skip the test.
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), { QStringLiteral("get-default-source") });
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
            QSKIP("No sound server: run under scripts/test (a private PulseAudio)");
        auto media = olvex::webrtc::createGstWebRtcMedia();
        QList<qint64> opened;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer clock;
            clock.start();
            std::shared_ptr<MediaStream> stream = await(media->getUserMedia());
            opened.append(clock.elapsed());
            // Closes the capture so that the next run has to open it again; the clock was read
            // before this.
            stream->stop();
        }
        // The first level is not measured: it is the median plus one full timer period, so 42 ms
        // is printed as 142 ms.
        printf("microphone test: capture open median %lld ms, first level %lld ms (target 300 ms)\n",
            static_cast<long long>(median(opened)), static_cast<long long>(median(opened) + 100));
    }

    void cpuPerSecondOfAnEstablishedCall_data()
    {
        QTest::addColumn<bool>("microphones");
        QTest::addColumn<bool>("speakers");
        QTest::newRow("tone sources") << false << false;
        QTest::newRow("sound-server microphones") << true << false;
        QTest::newRow("sound-server microphones and speakers, as in the application") << true << true;
    }

    void cpuPerSecondOfAnEstablishedCall()
    {
        QFETCH(bool, microphones);
        QFETCH(bool, speakers);
        QString source;
        if (microphones) {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), { QStringLiteral("get-default-source") });
            if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
                QSKIP("No sound server: run under scripts/test (a private PulseAudio)");
            source = QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
        }
        // The median of a few calls: one call's figure moves with the load of the machine.
        constexpr int calls = 3;
        QList<double> totals;
        // Keyed by thread name. A thread missing from a call's rows adds nothing for that call, so
        // a list can be shorter than the number of calls.
        QMap<QString, QList<double>> percents, wakeUps;
        for (int call = 0; call < calls; ++call) {
            CallEndpoint caller(440, config(), source, true, speakers);
            CallEndpoint callee(880, config(), source, true, speakers);
            const QString offer = await(caller.pc->createOffer());
            const QString answer = await(callee.pc->createAnswer(offer));
            await(caller.pc->setRemoteDescription(answer));
            QElapsedTimer started;
            started.start();
            QVERIFY(waitForMedia(caller, callee, started, 10000) >= 0);
            // Lets the work of setting up die down before the first CPU reading.
            QTest::qWait(1000);
            const double cpuBefore = processCpuSeconds();
            const auto threadsBefore = olvex::testing::threadTimes();
            QElapsedTimer clock;
            clock.start();
            // A plain event loop: QTest::qWait polls and would be counted.
            QEventLoop idle;
            QTimer::singleShot(5000, &idle, &QEventLoop::quit);
            idle.exec();
            // Divides by the time that really passed, as the timer may fire late. For example,
            // 0.35 s of CPU over 5.0 s is 7 % of a core, so 3.5 % per side.
            const double seconds = clock.elapsed() / 1000.0;
            // Both ends run in this process; each side's share is half (its source and playout included).
            totals.append(100.0 * (processCpuSeconds() - cpuBefore) / seconds / 2);
            for (const auto &row :
                olvex::testing::threadShares(threadsBefore, olvex::testing::threadTimes(), seconds, 2)) {
                percents[row.name].append(row.percent);
                wakeUps[row.name].append(row.wakeUpsPerSecond);
            }
        }
        // A thread under the cut in a call counts as 0 there.
        const auto ofEveryCall = [](QList<double> values) {
            // Fills short lists with zeros: 1.2 and 0.9 become 1.2, 0.9, 0 with a median of 0.9,
            // while a thread seen in one call of three comes out as 0.
            values.resize(calls);
            return median(values);
        };
        printf("CPU of an established call, %s: median %.2f %% of one core per side over %d calls (target "
               "<= 3.5 %% with the sound server's devices)\n",
            QTest::currentDataTag(), median(totals), calls);
        // The share comes first in the pair so that sorting orders by it; the reverse iterators
        // below put the busiest thread on top.
        QList<std::pair<double, QString>> byThread;
        for (auto it = percents.cbegin(); it != percents.cend(); ++it)
            byThread.append({ ofEveryCall(it.value()), it.key() });
        std::sort(byThread.rbegin(), byThread.rend());
        for (const auto &[share, name] : byThread)
            printf("  thread %-18s %.2f %%, %.0f wake-ups/s\n", qPrintable(name), share,
                ofEveryCall(wakeUps[name]));
    }
};

QTEST_GUILESS_MAIN(BenchWebRtcCall)
#include "bench_webrtc_call.moc"
