// Calls between two phones on a network like an office's: each phone (the real engine, media and
// call-control reports) on a test host of its own, Kamailio behind TLS (wss, a certificate of the
// run's own CA) on a third, coturn with long-term credentials on a fourth; the path between them
// cut, lossy or slow. Each scenario prints its line (survived, recovery, lost) and the packets per
// second both ways. The hosts are network namespaces of this run; without the right to make them
// (not root, no CAP_NET_ADMIN) the scenarios are skipped.
#include <olvex/test/kamailio_server.h>
#include <olvex/test/netns_phone.h>
#include <olvex/test/scenario_report.h>
#include <olvex/test/test_network.h>
#include <olvex/test/throw_away_ca.h>

#include <coturn_server.h>

#include <QtTest>

#include <cstdio>
#include <memory>

using namespace olvex;
using namespace olvex::test;
using olvex::testing::ScenarioReport;
using namespace std::chrono_literals;

namespace {

const QString noAudio = QStringLiteral("Call ended: no audio connection");
constexpr double appTone = 660;
constexpr double farTone = 440;

// The four hosts, their servers and the two phones: "app" (Kamailio's alice) and "far" (bob).
struct CallNetwork {
    TestNetwork network;
    ThrowAwayCa ca;
    std::unique_ptr<KamailioServer> kamailio;
    std::unique_ptr<CoturnServer> coturn;
    std::unique_ptr<NetnsPhone> app;
    std::unique_ptr<NetnsPhone> far;

    explicit CallNetwork(std::chrono::milliseconds turnDelay = 0ms)
        : network({ { QStringLiteral("app") }, { QStringLiteral("far") }, { QStringLiteral("sip") },
            { QStringLiteral("turn"), turnDelay, turnDelay > 0ms ? 10ms : 0ms } })
    {
    }

    TestHost &host(const char *name) { return network.host(QString::fromLatin1(name)); }

    // Everything up and both phones registered; the reason otherwise.
    QString start()
    {
        if (!network.isUp())
            return QStringLiteral("test network: ") + network.errorString();
        const ServerCertificate certificate
            = ca.issue({ QStringLiteral("IP:") + host("sip").address().toString() });
        if (certificate.certificateFile.isEmpty())
            return QStringLiteral("test CA: ") + ca.errorString();
        kamailio = std::make_unique<KamailioServer>(host("sip").place());
        kamailio->serveTls(certificate.certificateFile, certificate.keyFile);
        coturn = std::make_unique<CoturnServer>(host("turn").place());
        QString error;
        if (!kamailio->start())
            return QStringLiteral("Kamailio: ") + kamailio->errorString();
        if (!coturn->start(&error))
            return QStringLiteral("coturn: ") + error;
        app = std::make_unique<NetnsPhone>(host("app"), options(1, appTone));
        far = std::make_unique<NetnsPhone>(host("far"), options(2, farTone));
        if (!app->start() || !far->start())
            return QStringLiteral("the phone program did not start");
        const bool registered = QTest::qWaitFor(
            [&] { return app->status() == u"registered" && far->status() == u"registered"; }, 20000);
        return registered ? QString() : QStringLiteral("not registered within 20 s\n") + transcript();
    }

    // One ICE entry with both URLs, as the service hands out a TURN server.
    NetnsPhone::Options options(qint64 demoUser, double toneHz) const
    {
        return { .demoUser = demoUser,
            .sipUrl = kamailio->webSocketUrl().toString(),
            .iceUrls = { coturn->stunUrl(), coturn->turnUrl() },
            .iceUsername = coturn->username(),
            .iceCredential = coturn->password(),
            .caFile = ca.certificateFile(),
            .toneHz = toneHz };
    }

    QString transcript() const
    {
        QString text;
        for (const auto *phone : { app.get(), far.get() }) {
            if (phone)
                text += phone->transcript();
        }
        return text
            + (kamailio ? QStringLiteral("--- Kamailio:\n") + kamailio->output().right(4000) : QString());
    }

    // The app calls the far end, which answers; true once both show the call active.
    bool connectCall()
    {
        app->send(QStringLiteral("call bob"));
        if (!QTest::qWaitFor([&] { return far->callStatus() == u"ringing"; }, 10000))
            return false;
        far->send(QStringLiteral("answer"));
        return QTest::qWaitFor(
            [&] { return app->callStatus() == u"active" && far->callStatus() == u"active"; }, 10000);
    }

    // From the far end's answer to the first decoded audio at `phone`, ms; -1 without audio.
    qint64 answerToAudioMs(const NetnsPhone &phone) const
    {
        const qint64 audio = phone.reportedUs(QStringLiteral("audio-at"));
        return audio < 0 ? -1 : (audio - far->reportedUs(QStringLiteral("active-at"))) / 1000;
    }

    void printRates(
        const QString &scenario, qint64 sinceMs, qint64 untilMs = std::numeric_limits<qint64>::max()) const
    {
        const Rates a = medianRates(app->media(sinceMs, untilMs));
        const Rates f = medianRates(far->media(sinceMs, untilMs));
        std::printf("scenario %s: packets/s app received %d sent %d, far received %d sent %d; answer to "
                    "audio at the app %lld ms, at the far end %lld ms\n",
            qPrintable(scenario), a.received, a.sent, f.received, f.sent,
            static_cast<long long>(answerToAudioMs(*app)), static_cast<long long>(answerToAudioMs(*far)));
        std::fflush(stdout);
    }
};

int badSteps(const QList<MediaSecond> &seconds)
{
    int bad = 0;
    for (const MediaSecond &s : seconds)
        bad += s.badSteps;
    return bad;
}

// Seconds from `sinceMs` to `untilMs` in which fewer than `atLeast` packets came in (or none was measured).
int thinSeconds(const NetnsPhone &phone, qint64 sinceMs, qint64 untilMs, int atLeast)
{
    const QList<MediaSecond> seconds = phone.media(sinceMs, untilMs);
    const int full = int(std::count_if(
        seconds.cbegin(), seconds.cend(), [&](const MediaSecond &s) { return s.received >= atLeast; }));
    return std::max(int((untilMs - sinceMs) / 1000) - full, 0);
}

} // namespace

#define START_CALL_NETWORK(net)                                                                              \
    do {                                                                                                     \
        const QString why = (net).start();                                                                   \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                            \
    } while (false)

#define CONNECT_CALL(net)                                                                                    \
    QVERIFY2(                                                                                                \
        (net).connectCall(), qPrintable(QStringLiteral("the call did not connect\n") + (net).transcript()))

class TestNetworkCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = TestNetwork::unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // Only the relay works (the direct path dropped): the second URL of the entry, the TURN server, is used.
    void relayOnlyCallCarriesAudioBothWays()
    {
        ScenarioReport report(QStringLiteral("relay-only call"));
        CallNetwork net;
        START_CALL_NETWORK(net);
        QVERIFY2(net.host("app").dropUdpWith(net.host("far")), qPrintable(net.host("app").errorString()));
        CONNECT_CALL(net);
        const qint64 answered = NetnsPhone::now();
        QTest::qWait(7000);
        const qint64 from = answered + 2000;
        net.printRates(report.name, from);
        const Rates app = medianRates(net.app->media(from));
        const Rates far = medianRates(net.far->media(from));
        report.recoveryMs = std::max(net.answerToAudioMs(*net.app), net.answerToAudioMs(*net.far));
        QVERIFY2(app.received >= 45 && far.received >= 45, qPrintable(net.transcript()));
        QVERIFY2(app.sent >= 45 && far.sent >= 45, qPrintable(net.transcript()));
        QCOMPARE(badSteps(net.app->media(from)), 0);
        QCOMPARE(badSteps(net.far->media(from)), 0);
        net.app->send(QStringLiteral("hangup"));
        QTRY_COMPARE_WITH_TIMEOUT(net.far->callStatus(), QStringLiteral("ended"), 5000);
        report.survived = true;
    }

    // 100 ms each way to the relay (400 ms round trips end to end), and only the relay works: both
    // ends get their relay candidate into the offer and answer, and the call carries audio. At 200 ms
    // each way the relayed path came up in 4-9 s in some runs and not within 25 s in others, so that
    // distance is not asserted.
    void distantRelayCallCarriesAudioBothWays()
    {
        ScenarioReport report(QStringLiteral("relay 100 ms away"));
        CallNetwork net(100ms);
        START_CALL_NETWORK(net);
        QVERIFY2(net.host("app").dropUdpWith(net.host("far")), qPrintable(net.host("app").errorString()));
        CONNECT_CALL(net);
        const qint64 answered = NetnsPhone::now();
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return net.app->reportedUs("audio-at") > 0 && net.far->reportedUs("audio-at") > 0; },
                25000),
            qPrintable(net.transcript()));
        QTest::qWait(5000);
        const qint64 from = std::max(answered, NetnsPhone::now() - 4000);
        net.printRates(report.name, from);
        report.recoveryMs = std::max(net.answerToAudioMs(*net.app), net.answerToAudioMs(*net.far));
        QVERIFY2(medianRates(net.app->media(from)).received >= 40
                && medianRates(net.far->media(from)).received >= 40,
            qPrintable(net.transcript()));
        net.app->send(QStringLiteral("hangup"));
        QTRY_COMPARE_WITH_TIMEOUT(net.far->callStatus(), QStringLiteral("ended"), 5000);
        report.survived = true;
    }

    // No UDP crosses between the phones nor to the relay: the call ends by itself on both ends, with
    // its reason shown, and nothing tells the service that it was a good call.
    void callWithoutAnyPathEndsWithItsReason()
    {
        ScenarioReport report(QStringLiteral("no audio path"));
        CallNetwork net;
        START_CALL_NETWORK(net);
        QVERIFY2(net.host("app").dropAllUdp(), qPrintable(net.host("app").errorString()));
        CONNECT_CALL(net);
        const qint64 answered = NetnsPhone::now();
        // The engine gives an answered call 20 s for its audio path to come up.
        const bool ended = QTest::qWaitFor(
            [&] { return net.app->callStatus() == u"ended" && net.far->callStatus() == u"ended"; }, 30000);
        report.recoveryMs = NetnsPhone::now() - answered;
        net.printRates(report.name, answered);
        QVERIFY2(ended, qPrintable(QStringLiteral("still up 30 s after the answer\n") + net.transcript()));
        QCOMPARE(net.app->endReason(), noAudio);
        QCOMPARE(net.far->endReason(), noAudio);
        // Each end hung up with a BYE or got the other's; both give up at the same bound, so their BYEs
        // may cross.
        for (const auto &[one, other] :
            { std::pair { net.app.get(), net.far.get() }, std::pair { net.far.get(), net.app.get() } }) {
            const bool sent = one->count(QStringLiteral("sent BYE"), answered) > 0;
            const bool got = one->count(QStringLiteral("received BYE"), answered) > 0;
            QVERIFY2(sent || (got && other->count(QStringLiteral("sent BYE"), answered) > 0),
                qPrintable(net.transcript()));
        }
        QTest::qWait(1000); // the last reports of the call
        for (const NetnsPhone *phone : { net.app.get(), net.far.get() }) {
            for (const QJsonObject &quality : phone->qualityReports()) {
                const bool nothingReceived = quality.value("packets_received").toInteger() == 0;
                QVERIFY2(!nothingReceived || quality.value("mos_score").toDouble() <= 1.0,
                    qPrintable(
                        QStringLiteral("a window without a packet reported as %1")
                            .arg(QString::fromUtf8(QJsonDocument(quality).toJson(QJsonDocument::Compact)))));
            }
        }
        report.survived = true;
    }

    // A fifth of the datagrams lost each way on the app's link, from when the call's audio flows:
    // the call stays up with audio both ways, and the quality reports show the loss. (Lossy from the
    // dial on, the media's set-up itself often did not finish within 15 s here.)
    void lossyLinkKeepsTheCallAndReportsTheLoss()
    {
        ScenarioReport report(QStringLiteral("20 % loss on the app's link"));
        CallNetwork net;
        START_CALL_NETWORK(net);
        CONNECT_CALL(net);
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return net.app->reportedUs("audio-at") > 0 && net.far->reportedUs("audio-at") > 0; },
                10000),
            qPrintable(net.transcript()));
        QVERIFY2(net.host("app").loseUdp(20), qPrintable(net.host("app").errorString()));
        const qint64 lossy = NetnsPhone::now();
        QTest::qWait(15000);
        const qint64 from = lossy + 1000;
        net.printRates(report.name, from);
        QCOMPARE(net.app->callStatus(), QStringLiteral("active"));
        QCOMPARE(net.far->callStatus(), QStringLiteral("active"));
        const Rates app = medianRates(net.app->media(from));
        const Rates far = medianRates(net.far->media(from));
        QVERIFY2(app.received >= 30 && far.received >= 30, qPrintable(net.transcript()));
        net.app->send(QStringLiteral("hangup"));
        QTRY_COMPARE_WITH_TIMEOUT(net.far->callStatus(), QStringLiteral("ended"), 5000);
        QTest::qWait(1000); // the report sent as the call ended
        const QList<QJsonObject> reports = net.app->qualityReports();
        QVERIFY2(!reports.isEmpty(), qPrintable(net.transcript()));
        qint64 lost = 0;
        double worstMos = 5;
        for (const QJsonObject &quality : reports) {
            lost = std::max(lost, quality.value("packets_lost").toInteger());
            worstMos = std::min(worstMos, quality.value("mos_score").toDouble());
        }
        std::printf("scenario %s: the app reported %lld packets lost, lowest MOS %.2f, in %lld reports\n",
            qPrintable(report.name), static_cast<long long>(lost), worstMos,
            static_cast<long long>(reports.size()));
        report.lost = int(lost);
        QVERIFY2(lost > 0, qPrintable(net.transcript()));
        QVERIFY2(worstMos < 4.3, qPrintable(QString::number(worstMos)));
        report.survived = true;
    }

    // The audio path dies mid-call (all UDP of the app dropped): the call shows its audio
    // reconnecting; back within seconds, the call goes on; gone for good, it ends with its reason.
    void audioPathLostMidCall_data()
    {
        QTest::addColumn<int>("lostMs"); // 0: for good
        QTest::newRow("back after 4 s") << 4000;
        QTest::newRow("lost for good") << 0;
    }
    void audioPathLostMidCall()
    {
        QFETCH(int, lostMs);
        ScenarioReport report(
            QStringLiteral("audio path lost mid-call, %1").arg(QString::fromLatin1(QTest::currentDataTag())));
        CallNetwork net;
        START_CALL_NETWORK(net);
        CONNECT_CALL(net);
        QTest::qWait(3000);
        QVERIFY2(net.host("app").dropAllUdp(), qPrintable(net.host("app").errorString()));
        const qint64 cut = NetnsPhone::now();
        const auto reconnectingShown
            = [&](const NetnsPhone &phone) { return phone.call().section(QLatin1Char(' '), 1, 1); };
        if (lostMs > 0) {
            QTest::qWait(lostMs);
            const QString shown = reconnectingShown(*net.app);
            QVERIFY2(net.host("app").clearRules(), qPrintable(net.host("app").errorString()));
            report.faultEnded();
            const qint64 restored = NetnsPhone::now();
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return !net.app->media(restored).isEmpty()
                                 && net.app->media(restored).last().received >= 40;
                         },
                         10000),
                qPrintable(QStringLiteral("the audio did not come back\n") + net.transcript()));
            report.recovered();
            report.lost = thinSeconds(*net.app, cut, NetnsPhone::now(), 40);
            net.printRates(report.name + QStringLiteral(" (after)"), NetnsPhone::now() - 1500);
            QCOMPARE(net.app->callStatus(), QStringLiteral("active"));
            QCOMPARE(net.far->callStatus(), QStringLiteral("active"));
            QVERIFY2(shown != u"?",
                "this build's CallSession does not tell that the audio is reconnecting (audioReconnecting)");
            QCOMPARE(shown, QStringLiteral("1"));
            QTRY_COMPARE_WITH_TIMEOUT(reconnectingShown(*net.app), QStringLiteral("0"), 5000);
        } else {
            const bool ended = QTest::qWaitFor(
                [&] { return net.app->callStatus() == u"ended" && net.far->callStatus() == u"ended"; },
                40000);
            report.recoveryMs = NetnsPhone::now() - cut;
            QVERIFY2(ended,
                qPrintable(QStringLiteral("still up 40 s after the audio path died\n") + net.transcript()));
            QCOMPARE(net.app->endReason(), noAudio);
        }
        report.survived = true;
    }

    // Kamailio crashes (SIGKILL) mid-call and comes back later: the call goes on with its audio,
    // the phones show that they reconnect and register again, and the dialog still works after
    // (the far end's hang-up reaches the app).
    void sipServerCrashKeepsTheCall_data()
    {
        QTest::addColumn<int>("outageMs");
        QTest::newRow("back after 10 s") << 10000;
        QTest::newRow("back after 90 s") << 90000;
    }
    void sipServerCrashKeepsTheCall()
    {
        QFETCH(int, outageMs);
        ScenarioReport report(QStringLiteral("SIP server killed mid-call, %1")
                                  .arg(QString::fromLatin1(QTest::currentDataTag())));
        CallNetwork net;
        START_CALL_NETWORK(net);
        CONNECT_CALL(net);
        QTest::qWait(3000);
        QVERIFY(net.kamailio->kill());
        const qint64 killed = NetnsPhone::now();
        QVERIFY2(QTest::qWaitFor(
                     [&] { return net.app->status() != u"registered" && net.far->status() != u"registered"; },
                     5000),
            qPrintable(
                QStringLiteral("the phones do not show that they lost the server\n") + net.transcript()));
        // Both calls are still up: without that there is nothing to wait the outage out for.
        QTest::qWait(2000);
        const auto stillUp = [&] {
            report.lost = thinSeconds(*net.app, killed, NetnsPhone::now(), 40)
                + thinSeconds(*net.far, killed, NetnsPhone::now(), 40);
            net.printRates(
                report.name + QStringLiteral(" (during the outage)"), killed + 1000, NetnsPhone::now());
            return net.app->callStatus() == u"active" && net.far->callStatus() == u"active";
        };
        QVERIFY2(stillUp(),
            qPrintable(QStringLiteral("the call ended with the SIP connection\n") + net.transcript()));
        QTest::qWait(outageMs - int(NetnsPhone::now() - killed));
        QVERIFY2(
            stillUp(), qPrintable(QStringLiteral("the call ended during the outage\n") + net.transcript()));
        QVERIFY2(medianRates(net.app->media(killed + 1000)).received >= 45
                && medianRates(net.far->media(killed + 1000)).received >= 45,
            qPrintable(net.transcript()));

        QVERIFY2(net.kamailio->start(), qPrintable(net.kamailio->errorString()));
        report.faultEnded();
        const qint64 restarted = NetnsPhone::now();
        const bool registered = QTest::qWaitFor(
            [&] {
                return net.app->firstAt(QStringLiteral("status registered"), restarted) > 0
                    && net.far->firstAt(QStringLiteral("status registered"), restarted) > 0;
            },
            45000);
        QVERIFY2(registered,
            qPrintable(
                QStringLiteral("not registered again within 45 s of the restart\n") + net.transcript()));
        report.recovered();
        std::printf("scenario %s: registered again %lld ms (app) and %lld ms (far end) after the restart\n",
            qPrintable(report.name),
            static_cast<long long>(
                net.app->firstAt(QStringLiteral("status registered"), restarted) - restarted),
            static_cast<long long>(
                net.far->firstAt(QStringLiteral("status registered"), restarted) - restarted));
        QCOMPARE(net.app->callStatus(), QStringLiteral("active"));

        // The dialog was refreshed: the far end's hang-up reaches the app.
        QTest::qWait(2000);
        net.far->send(QStringLiteral("hangup"));
        QVERIFY2(QTest::qWaitFor([&] { return net.app->callStatus() == u"ended"; }, 5000),
            qPrintable(QStringLiteral("the far end's hang-up did not reach the app\n") + net.transcript()));
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestNetworkCalls)
#include "tst_network_calls.moc"
