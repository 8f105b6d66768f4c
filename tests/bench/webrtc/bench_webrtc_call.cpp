#include <olvex/test/settle.h>
#include "call_endpoint.h"

#include <coturn_server.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <sys/resource.h>

using olvex::testing::await;

using namespace olvex::platform;

namespace {

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits (1 ms steps) until both ends play out decoded audio; returns the call's clock
// then, or -1 after `timeoutMs`.
qint64 waitForMedia(const CallEndpoint &a, const CallEndpoint &b, const QElapsedTimer &call, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (a.heard(0).decodedBuffers == 0 || b.heard(0).decodedBuffers == 0) {
        if (clock.elapsed() > timeoutMs)
            return -1;
        QTest::qWait(1);
    }
    return call.elapsed();
}

} // namespace

// Figures only: never fails on time.
class BenchWebRtcCall : public QObject {
    Q_OBJECT

    olvex::test::CoturnServer m_turn;
    PeerConnectionConfig config() const { return { .iceServers = { { { m_turn.stunUrl() }, {}, {} } } }; }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_turn.start(&error), qPrintable(error));
        // As at application start: the plug-in is created, then the certificate is made meanwhile.
        olvex::webrtc::createGstWebRtcMedia({ .loopbackOnly = true });
        QTest::qWait(1500);
    }

    void createOfferToMediaFlowing()
    {
        QList<qint64> totals;
        for (int call = 0; call < 5; ++call) {
            CallEndpoint caller(440, config());
            CallEndpoint callee(880, config());
            QElapsedTimer clock;
            clock.start();
            const QString offer = await(caller.pc->createOffer());
            const qint64 offered = clock.elapsed();
            const QString answer = await(callee.pc->createAnswer(offer));
            const qint64 answered = clock.elapsed();
            await(caller.pc->setRemoteDescription(answer));
            const qint64 media = waitForMedia(caller, callee, clock, 10000);
            QVERIFY(media >= 0);
            totals.append(media);
            printf("call %d: offer %lld ms, answer %lld ms, decoded audio both ways at %lld ms "
                   "(50 ms of it jitter buffer)\n",
                   call + 1, static_cast<long long>(offered), static_cast<long long>(answered - offered),
                   static_cast<long long>(media));
        }
        std::sort(totals.begin(), totals.end());
        printf("create-offer to decoded audio both ways: median %lld ms (target 150 ms on loopback)\n",
               static_cast<long long>(totals.at(totals.size() / 2)));
    }

    void cpuPerSecondOfAnEstablishedCall()
    {
        CallEndpoint caller(440, config());
        CallEndpoint callee(880, config());
        const QString offer = await(caller.pc->createOffer());
        const QString answer = await(callee.pc->createAnswer(offer));
        await(caller.pc->setRemoteDescription(answer));
        QElapsedTimer call;
        call.start();
        QVERIFY(waitForMedia(caller, callee, call, 10000) >= 0);
        QTest::qWait(1000);
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        // A plain event loop: QTest::qWait polls and would be counted.
        QEventLoop idle;
        QTimer::singleShot(5000, &idle, &QEventLoop::quit);
        idle.exec();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double seconds = clock.elapsed() / 1000.0;
        // Both ends run in this process; each side's share is half (tone source and
        // null playout included).
        printf("CPU of an established call: %.2f %% of one core per side (target under 3 %%)\n",
               100.0 * cpu / seconds / 2);
    }
};

QTEST_GUILESS_MAIN(BenchWebRtcCall)
#include "bench_webrtc_call.moc"
