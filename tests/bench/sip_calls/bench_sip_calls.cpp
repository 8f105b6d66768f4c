// Call set-up through the local Kamailio with real media: INVITE -> 200 OK, INVITE -> media flowing,
// and the CPU an established call costs. Figures are printed; time never fails the run.
#include "phone.h"

#include "coturn_server.h"
#include "olvex/test/kamailio_server.h"

#include <QElapsedTimer>
#include <QUdpSocket>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>

using namespace olvex;
using olvex::test::KamailioServer;

namespace {

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// A loopback UDP port nobody answers: the STUN server of this case is dead.
quint16 deadUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

class BenchSipCalls : public QObject {
    Q_OBJECT
private slots:
    void callSetUpAndCost()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false"));
        KamailioServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        olvex::test::CoturnServer turn;
        QString error;
        QVERIFY2(turn.start(&error), qPrintable(error));
        const QList<IceServerEntry> ice { { { turn.stunUrl() }, std::nullopt, std::nullopt } };

        Phone alice("alice", 440, ice), bob("bob", 660, ice);
        for (Phone *p : { &alice, &bob })
            p->registerWith(server.webSocketUrl(), KamailioServer::user(p->user).password, KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(alice.service->status() == SipConnectionStatus::Registered
                && bob.service->status() == SipConnectionStatus::Registered,
            10000);

        // A user dials a few seconds after sign-in at the earliest; the media stack prepares meanwhile.
        QTest::qWait(2000);
        constexpr int calls = 10;
        QList<double> toAnswer, toMedia, toRinging;
        for (int i = 0; i < calls; ++i) {
            alice.updates.clear();
            QElapsedTimer clock;
            clock.start();
            // The INVITE's arrival at the far end, timed by its event.
            const auto ringingBefore = bob.incoming.size();
            bob.service->onIncomingCall = [&](const CallSession &s) {
                if (bob.incoming.size() == ringingBefore)
                    toRinging.append(double(clock.nsecsElapsed()) / 1e6);
                bob.incoming.append(s);
                bob.service->answer(s.id);
            };
            auto call = alice.service->makeCall("bob", std::nullopt);
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active) && alice.last()->connectedTime, 10000);
            // The first "active" may come from early media; the answer is the accepted report.
            QTRY_VERIFY_WITH_TIMEOUT(alice.service->isSipConfirmed(alice.last()->id), 10000);
            toAnswer.append(double(clock.nsecsElapsed()) / 1e6);
            QTRY_VERIFY_WITH_TIMEOUT(alice.packetsReceived() > 0, 10000);
            toMedia.append(double(clock.nsecsElapsed()) / 1e6);

            if (i == calls - 1) {
                const double before = cpuSeconds();
                QTest::qWait(5000);
                const double perCallSide = (cpuSeconds() - before) / 5.0 / 2.0;
                qInfo().noquote() << QStringLiteral("established call: %1 % of one core per side")
                                         .arg(perCallSide * 100, 0, 'f', 2);
            }
            alice.service->hangupCurrentCall(486);
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended) && bob.lastIs(CallStatus::Ended), 10000);
        }
        qInfo().noquote() << QStringLiteral("call -> INVITE at the far end: first call %1 ms, later calls median %2 ms")
                                 .arg(toRinging.value(0), 0, 'f', 1)
                                 .arg(median(toRinging.mid(1)), 0, 'f', 1);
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
        const QList<IceServerEntry> ice { { { QStringLiteral("stun:127.0.0.1:%1").arg(deadUdpPort()) }, std::nullopt,
            std::nullopt } };
        Phone alice("alice", 440, ice), bob("bob", 660, ice);
        for (Phone *p : { &alice, &bob })
            p->registerWith(server.webSocketUrl(), KamailioServer::user(p->user).password, KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(alice.service->status() == SipConnectionStatus::Registered
                && bob.service->status() == SipConnectionStatus::Registered,
            10000);
        QTest::qWait(2000);

        QList<double> toRinging, toMedia;
        for (int i = 0; i < 5; ++i) {
            alice.updates.clear();
            QElapsedTimer clock;
            clock.start();
            const auto before = bob.incoming.size();
            auto call = alice.service->makeCall("bob", std::nullopt);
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
