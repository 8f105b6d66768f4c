// Figures for the SIP library: registration round trip through a local Kamailio, parsing speed.
#include "fixed_sdp_media.h"
#include "olvex/sipua/user_agent.h"
#include "olvex/test/kamailio_server.h"
#include "sip_message.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>

using namespace olvex::sipua;
using olvex::test::KamailioServer;

namespace {

// Answers every call at once; each report ends the local event loop of waitUntil(), so figures are not
// rounded to a polling step.
struct Watch : UaListener {
    // Shared by the reports and waitUntil(): whichever report arrives quits it, and the waiting
    // side then looks at the flags again.
    QEventLoop loop;
    bool registered = false;
    bool disconnected = false;
    // A QPointer turns null if the call object is deleted, so comparing it with a live call never
    // matches a stale address.
    QPointer<Call> confirmed;
    bool ended = false;
    void registrationStateChanged(RegistrationState state, const QString &) override
    {
        // Once set, the flag stays set through later state changes, so a short-lived registration
        // cannot be missed between two looks.
        registered = registered || state == RegistrationState::Registered;
        loop.quit();
    }
    void transportStateChanged(TransportState state) override
    {
        disconnected = disconnected || state == TransportState::Disconnected;
        loop.quit();
    }
    void callStateChanged(Call *call, const CallStateEvent &event) override
    {
        // Answering inside the report means the called side adds no wait of its own to the
        // measured time.
        if (event.kind == CallStateKind::CallInitiation && call->isIncoming())
            call->answer();
        // Limited to outgoing calls, so the pointer is the caller's view of the call; the
        // answering side leaves it null.
        if (event.kind == CallStateKind::Confirmed && !call->isIncoming())
            confirmed = call;
        // A failed call counts as ended too, so a wait for the end does not hang on until its
        // limit.
        if (event.kind == CallStateKind::Ended || event.kind == CallStateKind::Failed)
            ended = true;
        loop.quit();
    }
    void onNewReinvite(Call *, ReinviteOffer &) override { }
    void onNewMessage(const IncomingMessage &) override { }
    bool waitUntil(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000) {
            // Without this backstop the loop would never return if no report came, and the
            // five-second limit would go unnoticed. A timer left over from an earlier round may
            // end a later wait early, which costs one extra check of the condition.
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    }
};

// Picks the value at index p times the count, rounded down: for 50 values 0.5 gives index 25 and
// 0.9 gives index 45. The cap keeps p = 1 on the last element. The list must not be empty.
double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

QByteArray typicalInvite()
{
    QByteArray sdp
        = "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\n"
          "m=audio 9 UDP/TLS/RTP/SAVPF 111 101\r\nc=IN IP4 0.0.0.0\r\na=mid:0\r\na=sendrecv\r\n"
          "a=rtpmap:111 OPUS/48000/2\r\na=rtpmap:101 telephone-event/48000\r\na=rtcp-mux\r\n"
          "a=ice-ufrag:abcd\r\na=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
          "a=fingerprint:sha-256 "
          "AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:"
          "99\r\n";
    for (int i = 0; i < 8; ++i)
        sdp += "a=candidate:" + QByteArray::number(i) + " 1 UDP 2015363327 192.168.1." + QByteArray::number(i)
            + " 5" + QByteArray::number(1000 + i) + " typ host\r\n";
    // The body has to be complete by now, because Content-Length is taken from its size. The empty
    // line before it ends the headers.
    return "INVITE sip:201@olvex.test SIP/2.0\r\n"
           "Via: SIP/2.0/WS k3j4h5.invalid;branch=z9hG4bKabcdef0123456789\r\n"
           "Record-Route: <sip:127.0.0.1:5060;transport=ws;lr>\r\n"
           "Max-Forwards: 69\r\n"
           "From: \"alice\" <sip:alice@olvex.test>;tag=q8w7e6r5t4\r\n"
           "To: <sip:201@olvex.test>\r\n"
           "Call-ID: 9f8e7d6c5b4a39281706fedcba\r\n"
           "CSeq: 2 INVITE\r\n"
           "Contact: <sip:a1b2c3d4@k3j4h5.invalid;transport=ws;alias=127.0.0.1~40000~5>\r\n"
           "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS, MESSAGE, INFO, NOTIFY, REFER\r\n"
           "User-Agent: Olvex/1.0.0\r\n"
           "X-Outbound-CallerID: +15550107788\r\n"
           "Content-Type: application/sdp\r\n"
           "Content-Length: "
        + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp;
}

} // namespace

// Two cases go through a local Kamailio and wait on Watch for the result; the third exercises the
// parser alone, with no network.
class BenchSipua : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectAndRegisterRoundTrip()
    {
        KamailioServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QList<double> milliseconds;
        for (int run = 0; run < 50; ++run) {
            // A new agent and a new Watch per run make every figure cover the whole connection
            // set-up, and the flags start out false.
            UserAgent agent;
            Watch watch;
            // The listener is attached before start(), so no report can be missed.
            agent.addListener(&watch);
            UaSettings settings;
            settings.webSocketUrl = server.webSocketUrl();
            settings.address = SipAddress { QStringLiteral("alice"), KamailioServer::domain };
            settings.authorizationUser = QStringLiteral("alice");
            settings.password = KamailioServer::user(QStringLiteral("alice")).password;
            // Started after the settings are filled in, which leaves their preparation out of the
            // figure.
            QElapsedTimer timer;
            timer.start();
            agent.start(settings);
            QVERIFY(watch.waitUntil([&] { return watch.registered; }));
            milliseconds.append(double(timer.nsecsElapsed()) / 1e6);
            // Closing is not timed. Waiting for the disconnect keeps one run's connection from
            // overlapping the next.
            agent.stop();
            QVERIFY(watch.waitUntil([&] { return watch.disconnected; }));
        }
        qInfo().noquote() << QStringLiteral("WebSocket connect + REGISTER (with 401 challenge), %1 runs: "
                                            "median %2 ms, p90 %3 ms, min %4 ms")
                                 .arg(milliseconds.size())
                                 .arg(percentile(milliseconds, 0.5), 0, 'f', 2)
                                 .arg(percentile(milliseconds, 0.9), 0, 'f', 2)
                                 .arg(*std::min_element(milliseconds.cbegin(), milliseconds.cend()), 0, 'f',
                                     2);
    }

    void inviteToConfirmedThroughKamailio()
    {
        KamailioServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const auto media = std::make_shared<FixedSdpMedia>();
        UserAgent alice(media);
        UserAgent bob(media);
        Watch aliceWatch;
        Watch bobWatch;
        alice.addListener(&aliceWatch);
        bob.addListener(&bobWatch);
        for (auto [agent, user] :
            { std::pair { &alice, QStringLiteral("alice") }, std::pair { &bob, QStringLiteral("bob") } }) {
            UaSettings settings;
            settings.webSocketUrl = server.webSocketUrl();
            settings.address = SipAddress { user, KamailioServer::domain };
            settings.authorizationUser = user;
            settings.password = KamailioServer::user(user).password;
            agent->start(settings);
        }
        // Both agents live on this thread, so bob's registration can progress while alice's loop
        // runs, and the second wait may find its flag already set.
        QVERIFY(aliceWatch.waitUntil([&] { return aliceWatch.registered; }));
        QVERIFY(bobWatch.waitUntil([&] { return bobWatch.registered; }));
        QList<double> milliseconds;
        for (int run = 0; run < 50; ++run) {
            // Both flags keep their values between calls, so they are cleared before dialling;
            // otherwise bob's end from the last run would satisfy the wait below at once.
            aliceWatch.confirmed = nullptr;
            bobWatch.ended = false;
            QElapsedTimer timer;
            timer.start();
            Call *call = alice.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
            // Comparing with this very call, not just checking for a confirmed one, ties the
            // figure to the INVITE just sent.
            QVERIFY(aliceWatch.waitUntil([&] { return aliceWatch.confirmed == call; }));
            milliseconds.append(double(timer.nsecsElapsed()) / 1e6);
            call->terminate();
            // The next INVITE waits until bob has seen the end of this call, so he never handles
            // two at once.
            QVERIFY(bobWatch.waitUntil([&] { return bobWatch.ended; }));
        }
        qInfo().noquote() << QStringLiteral("INVITE (407 challenge, 200, ACK) to confirmed, signalling only, "
                                            "%1 calls: median %2 ms, p90 %3 ms")
                                 .arg(milliseconds.size())
                                 .arg(percentile(milliseconds, 0.5), 0, 'f', 2)
                                 .arg(percentile(milliseconds, 0.9), 0, 'f', 2);
    }

    void messagesParsedPerSecond()
    {
        // Built once outside the timed loop, so the rate reflects parsing and not string building.
        const QByteArray invite = typicalInvite();
        QElapsedTimer timer;
        timer.start();
        qint64 parsed = 0;
        while (timer.elapsed() < 1000) {
            // The clock is read once per hundred messages to keep its cost out of the rate.
            for (int i = 0; i < 100; ++i) {
                const auto message = SipMessage::parse(invite);
                // A message counts only if it parses and has its mandatory headers. Rejected ones
                // still use up time, so a parser that refused this INVITE would show as a rate of
                // 0.
                parsed += message && message->hasMandatoryHeaders() ? 1 : 0;
            }
        }
        // The last batch can run past the one-second mark, so the rate uses the time really spent:
        // 120000 messages in 1.002 s print as 119760.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        qInfo().noquote() << QStringLiteral("Parsing a %1-byte WebRTC INVITE: %2 messages/s")
                                 .arg(invite.size())
                                 .arg(double(parsed) / seconds, 0, 'f', 0);
    }
};

QTEST_GUILESS_MAIN(BenchSipua)
#include "bench_sipua.moc"
