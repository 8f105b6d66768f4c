// Calls between real engines with real media, through a real Kamailio on loopback.
#include "phone.h"

#include "coturn_server.h"
#include "olvex/test/kamailio_server.h"
#include "olvex/test/log_capture.h"
#include "ua_recorder.h"

#include "features/sip/data/webrtc_media_session.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace olvex;
using olvex::test::KamailioServer;
using namespace std::chrono_literals;

namespace {

// Real media whose descriptions are changed on their way to the wire, as a device on the path might.
class RewritingMediaSession : public sipua::MediaSession {
public:
    using Rewrite = std::function<QString(QString)>;
    // Takes over the real session and sits between it and the user agent. Only descriptions
    // created on this side go through `rewrite`; the real session keeps its own unchanged text, so
    // what it does and what the far end was told can differ.
    RewritingMediaSession(std::unique_ptr<sipua::MediaSession> real, Rewrite rewrite)
        : m_real(std::move(real))
        , m_rewrite(std::move(rewrite))
    {
        // The user agent sees only this wrapper. Without the forwarding it would not learn of
        // changes in the real session's path.
        connect(m_real.get(), &sipua::MediaSession::pathChanged, this, &sipua::MediaSession::pathChanged);
    }

    // The change is made after the real offer is complete, so `rewrite` sees the whole text with
    // the candidates and the fingerprint it carries.
    QCoro::Task<QString> createOffer(sipua::MediaDirection direction) override
    {
        const QString offer = co_await m_real->createOffer(direction);
        co_return m_rewrite(offer);
    }
    QCoro::Task<QString> createAnswer(QString remoteOffer, sipua::MediaDirection direction) override
    {
        const QString answer = co_await m_real->createAnswer(std::move(remoteOffer), direction);
        co_return m_rewrite(answer);
    }
    // The far end's answer is passed on as it came. Nothing is awaited here, so the inner task is
    // returned as it is instead of being wrapped in a coroutine.
    QCoro::Task<> setRemoteAnswer(QString remoteAnswer) override
    {
        return m_real->setRemoteAnswer(std::move(remoteAnswer));
    }
    void setMuted(bool muted) override { m_real->setMuted(muted); }
    QCoro::Task<> sendDtmf(
        QString tones, std::chrono::milliseconds duration, std::chrono::milliseconds gap) override
    {
        return m_real->sendDtmf(std::move(tones), duration, gap);
    }
    void close() override { m_real->close(); }

private:
    std::unique_ptr<sipua::MediaSession> m_real;
    Rewrite m_rewrite;
};

// Wraps each session of the real factory. The media is taken by reference and has to outlive the
// factory, which is why the tests declare it before the user agent. `rewrite` is copied into each
// session, so one factory can serve several calls.
struct RewritingMediaFactory : sipua::MediaSessionFactory {
    RewritingMediaFactory(platform::WebRtcMedia &media, RewritingMediaSession::Rewrite rewrite)
        : real(media)
        , rewrite(std::move(rewrite))
    {
    }
    std::unique_ptr<sipua::MediaSession> createSession(const sipua::MediaSessionConfig &config) override
    {
        return std::make_unique<RewritingMediaSession>(real.createSession(config), rewrite);
    }
    WebRtcMediaSessionFactory real;
    RewritingMediaSession::Rewrite rewrite;
};

// A far end whose descriptions name a certificate other than the one it completes DTLS with, as a relay on
// the media path that swapped in its own would.
QString forgedFingerprint(QString sdp)
{
    // Matches a hash name, a space and the hex pairs. replace() changes each match, so a
    // fingerprint at session level and one at media level are both forged. The 32 pairs have the
    // length of a SHA-256 digest: the line stays well formed and fails only in the comparison with
    // the certificate.
    static const QRegularExpression fingerprint(QStringLiteral("a=fingerprint:\\S+ [0-9A-Fa-f:]+"));
    return sdp.replace(fingerprint,
        QStringLiteral("a=fingerprint:sha-256 ")
            + QStringList(32, QStringLiteral("AB")).join(QLatin1Char(':')));
}

// Candidates on a port where nobody listens: with both ends so, no packet of the call finds the other end.
QString unreachableCandidates(QString sdp)
{
    static const QRegularExpression port(
        QStringLiteral("^(?:a=candidate:\\S+ \\d+ \\S+ \\d+ \\S+ |m=audio )(\\d+)"),
        QRegularExpression::MultilineOption);
    QList<QRegularExpressionMatch> ports;
    for (auto it = port.globalMatch(sdp); it.hasNext();)
        ports.prepend(it.next()); // from the end, so that earlier offsets hold
    // Putting "9" for "50000" shortens the text by four characters, which moves only what lies
    // behind it, and that part is already done.
    for (const QRegularExpressionMatch &m : ports)
        sdp.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("9"));
    return sdp;
}

// What a receiver makes of one phone's stream. A step in sequence numbers other than one counts as loss, and
// a new SSRC as a new stream. While the stream flows, each Opus packet is one frame (960 at 48 kHz) after the
// last, 50 a second; timestamps may jump across a pause or a tone, where no Opus goes out.
struct StreamView {
    // Readable descriptions of what broke the stream, in order of arrival; an empty list is a
    // continuous stream.
    QStringList faults;
    // Gaps of more than 400 ms between two packets that follow each other, whatever their payload
    // type.
    int pauses = 0;
    QSet<quint32> tones; // the timestamps of the telephone events: one per tone
    qint64 ratedUs = 0; // how long the rate was measured over
};

// Walks the packets once in order of arrival. SSRC and sequence number are compared between direct
// neighbours of any payload type, while the timestamp and the rate are checked only inside an
// unbroken run of Opus. A pause or a packet of another type closes the run, so the timestamp jump
// that follows is not held against the sender.
StreamView viewOf(const QList<webrtc::RtpArrival> &rtp, int opusPt, int dtmfPt)
{
    // A hold pauses for longer; a rate is taken over long runs only, where a late packet moves it little.
    constexpr qint64 pauseUs = 400000, ratedRunUs = 2000000;
    StreamView view;
    QList<webrtc::RtpArrival> run; // Opus since the last pause or tone
    // n packets span n - 1 intervals: 101 packets whose first and last arrive 2 s apart make 100 /
    // 2 = 50 a second. A run of one packet, or with no time between its ends, has no rate and must
    // not be divided.
    const auto endRun = [&] {
        const qint64 spanUs = run.size() > 1 ? run.last().atUs - run.first().atUs : 0;
        const double perSecond = spanUs > 0 ? (run.size() - 1) * 1e6 / double(spanUs) : 0;
        // A shorter run is neither judged nor added to ratedUs. A caller therefore has to check
        // ratedUs as well, since an empty fault list could also mean that no run was long enough.
        if (spanUs >= ratedRunUs) {
            view.ratedUs += spanUs;
            if (perSecond < 47 || perSecond > 53)
                view.faults.append(QStringLiteral("%1 packets/s from seq %2")
                                       .arg(perSecond, 0, 'f', 1)
                                       .arg(run.first().sequence));
        }
        run.clear();
    };
    for (qsizetype i = 0; i < rtp.size(); ++i) {
        const webrtc::RtpArrival &p = rtp[i];
        if (i > 0) {
            const webrtc::RtpArrival &before = rtp[i - 1];
            if (p.ssrc != before.ssrc)
                view.faults.append(QStringLiteral("SSRC %1 -> %2").arg(before.ssrc).arg(p.ssrc));
            // The cast back to 16 bits makes the wrap count as a step of one: 0 - 65535 is -65535,
            // which becomes 1. A repeated packet gives 0 and a reordered one a large number, so
            // both are faults.
            if (quint16(p.sequence - before.sequence) != 1)
                view.faults.append(QStringLiteral("seq %1 -> %2").arg(before.sequence).arg(p.sequence));
            // The sequence check above has been made already, so a pause excuses the jump in time
            // but not a gap in the numbers. The run ends before this packet is added, which makes
            // it the first of the next run.
            if (p.atUs - before.atUs > pauseUs) {
                ++view.pauses;
                endRun();
            }
        }
        // The packets of one telephone event share a timestamp, so the set keeps one entry however
        // many packets a tone takes. Any other payload type ends the run too, but is not counted.
        if (p.payloadType != opusPt) {
            if (p.payloadType == dtmfPt)
                view.tones.insert(p.timestamp);
            endRun();
            continue;
        }
        // 960 samples at 48 kHz are 20 ms. The first packet of a run has nothing to be compared
        // with.
        if (!run.isEmpty() && p.timestamp - run.last().timestamp != 960)
            view.faults.append(QStringLiteral("seq %1: timestamp +%2")
                                   .arg(p.sequence)
                                   .arg(p.timestamp - run.last().timestamp));
        run.append(p);
    }
    // The last run has no pause or tone behind it to close it, so its rate would go unchecked
    // without this.
    endRun();
    return view;
}

} // namespace

// Both servers are started once and shared by all tests, while each test makes its own phones or
// user agents and registers them anew. The waits are polling ones that keep the event loop
// turning, as signalling and the coroutines need it to get on.
class TestSipCalls : public QObject {
    Q_OBJECT

    KamailioServer m_server;
    olvex::test::CoturnServer m_turn;
    QList<IceServerEntry> m_ice;

    // Returns while the registration is still under way, so a test calls waitRegistered before it
    // places a call. The phone uses m_ice, which initTestCase fills.
    std::unique_ptr<Phone> phone(
        const QString &user, double hz, SipServiceOptions options = Phone::defaultOptions())
    {
        auto p = std::make_unique<Phone>(user, hz, m_ice, options);
        p->registerWith(m_server.webSocketUrl(), KamailioServer::user(user).password, KamailioServer::domain);
        return p;
    }

    // A rings B; answers when asked; returns B's id of the call.
    static QString ring(Phone &a, Phone &b, std::optional<QString> callerNumber = std::nullopt)
    {
        // Counted before dialling, so a call that B received earlier is not taken for the new one.
        // An empty result means that nothing arrived within 10 s; otherwise the call is still
        // ringing when this returns.
        const auto before = b.incoming.size();
        auto call = a.service->makeCall(b.user, callerNumber);
        if (!QTest::qWaitFor([&] { return b.incoming.size() > before; }, 10000))
            return {};
        return b.incoming.last().id;
    }

    // Settings for a plain user agent (no telephony engine) as one of Kamailio's test users.
    sipua::UaSettings plainAgentSettings(const char *user)
    {
        // The name serves both as the address and as the user to authenticate. The ICE entry has
        // the STUN address only and no credentials, like the one the phones get in m_ice.
        sipua::UaSettings settings;
        settings.webSocketUrl = m_server.webSocketUrl();
        settings.address = { user, KamailioServer::domain };
        settings.authorizationUser = user;
        settings.password = KamailioServer::user(user).password;
        settings.iceServers = { { { m_turn.stunUrl() }, {}, {} } };
        return settings;
    }

    // True only when both ends report Active. That is the state of the signalling: audio may come
    // later, so tests that need it wait for the tones as well. lastIs without an id looks at each
    // phone's newest update, which is this call as long as no other one reports in between.
    static bool establish(Phone &a, Phone &b)
    {
        const QString id = ring(a, b);
        if (id.isEmpty())
            return false;
        b.service->answer(id);
        return QTest::qWaitFor(
            [&] { return a.lastIs(CallStatus::Active) && b.lastIs(CallStatus::Active); }, 10000);
    }

    // All phones share one limit of 10 s, and each poll asks for the present status of every phone
    // in the list.
    static bool waitRegistered(std::initializer_list<Phone *> phones)
    {
        return QTest::qWaitFor(
            [&] {
                return std::all_of(phones.begin(), phones.end(),
                    [](Phone *p) { return p->service->status() == SipConnectionStatus::Registered; });
            },
            10000);
    }

    // Lets a test start the transfer and go on polling: `held` is written only when the awaited
    // call has finished. The target is taken by value because the coroutine can outlive the
    // caller's temporary; the service and `held` are bare pointers and have to live until it ends.
    static QCoro::Task<void> attendedTransfer(
        SipService *service, QString target, std::optional<QString> *held)
    {
        *held = co_await service->initiateAttendedTransfer(target);
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false"));
        // A failure in initTestCase makes Qt Test skip the test functions, so none of them has to
        // check for the servers.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        QString error;
        QVERIFY2(m_turn.start(&error), qPrintable(error));
        m_ice = { IceServerEntry { { m_turn.stunUrl() }, std::nullopt, std::nullopt } };
    }

    void answeredCallCarriesAudioBothWaysUntilHangUp()
    {
        // The two tones differ, so each phone can be shown to hear the other one and not itself.
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QVERIFY(establish(*alice, *bob));
        QCOMPARE(alice->last()->direction, CallDirection::Outbound);
        QCOMPARE(bob->last()->direction, CallDirection::Inbound);
        QCOMPARE(bob->last()->remoteNumber, QStringLiteral("alice"));
        QVERIFY(alice->last()->connectedTime.has_value());
        QTRY_VERIFY_WITH_TIMEOUT(alice->hears(660) && bob->hears(440), 8000);

        // The same call ends a session in three ways, depending on its state: a connected call
        // gets a BYE, a ringing outgoing one a CANCEL and a ringing incoming one a rejection with
        // the given code. The returned signal tells which it was.
        QCOMPARE(bob->service->hangupCurrentCall(486), std::optional(SipHangupSignal::Bye));
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended) && bob->lastIs(CallStatus::Ended), 8000);
        QVERIFY(!alice->service->currentSession());
        QVERIFY(!bob->service->currentSession());
        // endReason is kept for calls that end by themselves; a plain hang-up leaves it empty on
        // both sides.
        QVERIFY(!alice->last()->endReason && !bob->last()->endReason);
    }

    // A TURN server listed after the STUN one in the same entry relays a call between two ends that reach
    // each other only through relays, at the full packet rate both ways.
    void relayOnlyCallThroughTheTurnServerOfAStunAndTurnEntry()
    {
        constexpr int opusPt = 111, dtmfPt = 101;
        const QList<IceServerEntry> ice { { { m_turn.stunUrl(), m_turn.turnUrl() }, m_turn.username(),
            m_turn.password() } };
        // The variable holds for the whole process, so it is set before the phones build their
        // media and is removed again for the later tests. The guard is declared before the phones
        // and thus runs after they are gone, also when a check returns early.
        qputenv(webrtc::relayOnlyVariable, "1");
        const auto unset = qScopeGuard([] { qunsetenv(webrtc::relayOnlyVariable); });
        // Built directly because phone() would give them m_ice, which has no relay.
        Phone alice("alice", 440, ice), bob("bob", 660, ice);
        alice.registerWith(
            m_server.webSocketUrl(), KamailioServer::user("alice").password, KamailioServer::domain);
        bob.registerWith(
            m_server.webSocketUrl(), KamailioServer::user("bob").password, KamailioServer::domain);
        QVERIFY(waitRegistered({ &alice, &bob }));

        // Opened before the call is placed, so that both the offer and the answer are in it.
        olvex::testing::SipWireCapture wire;
        const QString id = ring(alice, bob);
        QVERIFY(!id.isEmpty());
        const auto answeredAt = std::chrono::steady_clock::now();
        bob.service->answer(id);
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active) && bob.lastIs(CallStatus::Active), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(alice.hears(660) && bob.hears(440), 8000);
        // Both descriptions offer the relay and nothing else.
        QVERIFY2(wire.countOf(QStringLiteral("typ relay")) >= 2, qPrintable(wire.text()));
        // Neither count can be negative, so a sum of 0 means that both are 0.
        QCOMPARE(wire.countOf(QStringLiteral("typ host")) + wire.countOf(QStringLiteral("typ srflx")), 0);

        // viewOf rates only runs of at least 2 s; this wait leaves half a second to spare, and the
        // check of ratedUs below fails if the stream was cut up after all.
        QTest::qWait(2500);
        for (Phone *receiver : { &alice, &bob }) {
            const webrtc::WireReport report = webrtc::wireReport(*receiver->service->currentPeerConnection());
            const StreamView view = viewOf(report.rtp, opusPt, dtmfPt);
            QVERIFY2(
                view.faults.isEmpty(), qPrintable(receiver->user + ": " + view.faults.mid(0, 10).join(", ")));
            QVERIFY(view.ratedUs >= 2000000);
            // Subtracting the two works only with connectedAtUs counted on the steady clock that
            // answeredAt comes from. The result is logged and not checked.
            const auto upUs = std::chrono::microseconds(report.connectedAtUs) - answeredAt.time_since_epoch();
            // The division needs two packets at different times. The check of ratedUs above has
            // made sure of that, since QVERIFY leaves the function when it fails.
            qInfo("%s receives %.1f packets/s, connected %lld ms after the answer",
                qPrintable(receiver->user),
                (report.rtp.size() - 1) * 1e6 / double(report.rtp.last().atUs - report.rtp.first().atUs),
                qint64(std::chrono::duration_cast<std::chrono::milliseconds>(upUs).count()));
        }
        bob.service->hangupCurrentCall(0);
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended) && bob.lastIs(CallStatus::Ended), 8000);
    }

    void callerCancelsWhileRinging()
    {
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        const QString id = ring(*alice, *bob);
        QVERIFY(!id.isEmpty());
        QCOMPARE(bob->incoming.last().status, CallStatus::Ringing);
        // SIP lets a caller send CANCEL only after a provisional response. Bob's phone can report
        // the call before that response is back at alice, so her own Ringing is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ringing), 5000);
        olvex::testing::SipWireCapture wire;
        QCOMPARE(alice->service->hangupCurrentCall(486), std::optional(SipHangupSignal::Cancel));
        QTRY_VERIFY_WITH_TIMEOUT(
            alice->lastIs(CallStatus::Ended) && bob->lastIs(CallStatus::Ended, id), 8000);
        // After a CANCEL the INVITE still gets its own final response, and 487 is the one that SIP
        // sets for it. It can arrive after both ends have reported Ended, hence the separate wait.
        QTRY_VERIFY_WITH_TIMEOUT(wire.text().contains("487 Request Terminated"), 5000);
    }

    void calleeRejects_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("statusLine");
        QTest::newRow("decline") << 603 << "SIP/2.0 603 Decline";
        QTest::newRow("busy") << 486 << "SIP/2.0 486 Busy Here";
        // A code without a phrase of its own keeps its number and goes out with "Busy Here".
        QTest::newRow("no standard phrase") << 499 << "SIP/2.0 499 Busy Here";
    }
    void calleeRejects()
    {
        QFETCH(int, code);
        QFETCH(QString, statusLine);
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QVERIFY(!ring(*alice, *bob).isEmpty());
        // Opened when the call already rings, so the text holds the rejection and not the INVITE
        // that led to it.
        olvex::testing::SipWireCapture wire;
        QCOMPARE(bob->service->hangupCurrentCall(code), std::optional(SipHangupSignal::Reject));
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended) && bob->lastIs(CallStatus::Ended), 8000);
        QVERIFY2(wire.text().contains(statusLine), qPrintable(statusLine));
    }

    void holdAndResumeFromEachSide()
    {
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QVERIFY(establish(*alice, *bob));
        QTRY_VERIFY_WITH_TIMEOUT(alice->hears(660) && bob->hears(440), 8000);
        // Copies, since later updates are appended to the same lists and last() then returns
        // another session.
        const CallSession aliceUp = *alice->last(), bobUp = *bob->last();
        QVERIFY(aliceUp.connectedTime && bobUp.connectedTime);
        // A status change is the same call: when it started and connected stays.
        const auto keptTimes = [&] {
            return alice->last()->startTime == aliceUp.startTime
                && alice->last()->connectedTime == aliceUp.connectedTime
                && bob->last()->startTime == bobUp.startTime
                && bob->last()->connectedTime == bobUp.connectedTime;
        };

        // The second pass swaps the roles within the same call, so it also shows that a call can
        // be held again after a resume.
        for (Phone *holder : { alice.get(), bob.get() }) {
            Phone *other = holder == alice.get() ? bob.get() : alice.get();
            holder->service->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(
                holder->lastIs(CallStatus::Held) && other->lastIs(CallStatus::Held), 5000);
            QVERIFY(other->last()->isOnHold);
            QVERIFY(keptTimes());
            // The held side stops sending: nothing of it reaches the holder.
            QTest::qWait(200);
            // The 200 ms before this let packets that were already on their way arrive. At 50
            // packets a second a side that still sent would add about 25 during the next 500 ms,
            // so an unchanged count is a clear sign.
            const qint64 before = holder->packetsReceived();
            QTest::qWait(500);
            QCOMPARE(holder->packetsReceived(), before);
            // The holder sends silence, not its microphone, until it resumes.
            QTRY_VERIFY_WITH_TIMEOUT(other->heard(holder->toneHz) < 0.01, 3000);
            holder->service->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(
                holder->lastIs(CallStatus::Active) && other->lastIs(CallStatus::Active), 5000);
            // Active only tells that the new descriptions were accepted; the tones show that media
            // flows again in both directions.
            QTRY_VERIFY_WITH_TIMEOUT(holder->hears(other->toneHz) && other->hears(holder->toneHz), 5000);
            QVERIFY(keptTimes());
        }
    }

    // A far end counts a jump in our sequence numbers as lost packets: each phone's stream goes on where it
    // left off after being held, and neither mute nor tones break it.
    void eachStreamStaysContinuousThroughHoldMuteAndTones()
    {
        constexpr int opusPt = 111, dtmfPt = 101; // the caller's offer
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QVERIFY(establish(*alice, *bob));
        QTRY_VERIFY_WITH_TIMEOUT(alice->hears(660) && bob->hears(440), 8000);
        QTest::qWait(1000);

        // Each phone is held once by the other, which gives each stream one pause to come back
        // from.
        for (Phone *holder : { alice.get(), bob.get() }) {
            Phone *other = holder == alice.get() ? bob.get() : alice.get();
            holder->service->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(
                holder->lastIs(CallStatus::Held) && other->lastIs(CallStatus::Held), 5000);
            // Longer than the 400 ms from which viewOf counts a gap as a pause. A shorter hold
            // could pass unnoticed, and the check for one pause would then fail.
            QTest::qWait(700);
            holder->service->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(
                holder->lastIs(CallStatus::Active) && other->lastIs(CallStatus::Active), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(holder->hears(other->toneHz) && other->hears(holder->toneHz), 5000);
            QTest::qWait(1000);
        }
        // A muted phone has to go on sending packets. If it stopped for these 500 ms, viewOf would
        // count a second pause, and the check for exactly one would fail.
        for (Phone *p : { alice.get(), bob.get() }) {
            p->service->toggleMute();
            QVERIFY(p->service->currentSession()->isMuted);
            QTest::qWait(500);
            p->service->toggleMute();
        }
        QTest::qWait(1000);
        // The tones as the far ends' engines decode them.
        QString aliceHeard, bobHeard;
        alice->service->currentPeerConnection()->setEvents(
            { .dtmfReceived = [&](const QString &t) { aliceHeard += t; } });
        bob->service->currentPeerConnection()->setEvents(
            { .dtmfReceived = [&](const QString &t) { bobHeard += t; } });
        // Both ends send at the same time, and the digits differ, so what each side hears cannot
        // be its own.
        auto fromAlice = alice->service->sendDtmf("123");
        auto fromBob = bob->service->sendDtmf("*0#");
        QTRY_VERIFY_WITH_TIMEOUT(bobHeard == "123" && aliceHeard == "*0#", 5000);
        QTest::qWait(1500);

        for (Phone *sender : { alice.get(), bob.get() }) {
            Phone *receiver = sender == alice.get() ? bob.get() : alice.get();
            // A stream is judged where it arrives: the report comes from the receiver's
            // connection, and the faults are put down to the sender.
            const webrtc::WireReport wire = webrtc::wireReport(*receiver->service->currentPeerConnection());
            const StreamView view = viewOf(wire.rtp, opusPt, dtmfPt);
            QVERIFY2(
                view.faults.isEmpty(), qPrintable(sender->user + ": " + view.faults.mid(0, 10).join(", ")));
            // The held side sent nothing while held (once each), and its three tones went out in band.
            QCOMPARE(view.pauses, 1);
            // Three digits were sent each way, and each event has a timestamp of its own, so the
            // set holds three.
            QCOMPARE(view.tones.size(), 3);
            // After the last resume each stream runs for at least 1000 + 500 + 500 + 1000 = 3000
            // ms before the first tone. The 1500 ms after the tones need not count, as a run of
            // under 2 s is not rated.
            QVERIFY(view.ratedUs >= 3000000);
        }
    }

    void refusedHoldOrResumeLeavesTheCallAsTheFarEndAccepted_data()
    {
        QTest::addColumn<bool>("refuseResume");
        QTest::newRow("hold refused: still active") << false;
        QTest::newRow("resume refused: still held") << true;
    }
    void refusedHoldOrResumeLeavesTheCallAsTheFarEndAccepted()
    {
        QFETCH(bool, refuseResume);
        auto alice = phone("alice", 440);
        // The far end is a plain user agent that refuses re-INVITEs when told to.
        auto media = olvex::webrtc::createGstWebRtcMedia(
            { .loopbackOnly = true, .testToneHz = 660, .playoutToDevice = false });
        sipua::UserAgent bob(std::make_shared<WebRtcMediaSessionFactory>(*media));
        UaRecorder recorder;
        // Added before start, so that the recorder sees the agent's events from the first one on.
        bob.addListener(&recorder);
        bob.start(plainAgentSettings("bob"));
        QVERIFY(waitRegistered({ alice.get() }));
        QTRY_VERIFY_WITH_TIMEOUT(bob.isRegistered(), 10000);
        auto call = alice->service->makeCall("bob", std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.newestCall() && recorder.newestCall()->isIncoming(), 10000);
        recorder.newestCall()->answer();
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Active), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(alice->hears(660), 8000);

        // A resume can be refused only on a held call, so this row lets a first hold through
        // before the far end is told to refuse.
        if (refuseResume) {
            alice->service->toggleHold();
            QTRY_COMPARE_WITH_TIMEOUT(recorder.reinviteOffers.size(), 1, 5000);
        }
        recorder.onReinvite = [](sipua::ReinviteOffer &offer) { offer.reject(488); };
        // 0 in the first row and 1 in the second. Waiting for more than this number proves that
        // the new re-INVITE reached the far end, whichever row runs.
        const auto offersBefore = recorder.reinviteOffers.size();
        alice->service->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.reinviteOffers.size() > offersBefore, 5000);
        const CallStatus kept = refuseResume ? CallStatus::Held : CallStatus::Active;
        // This can be true before the refusal is back, because the old status is also the expected
        // one. The 300 ms below give a wrong late change time to show, and the status is then
        // checked once more.
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(kept), 5000);
        QCOMPARE(alice->last()->isOnHold, refuseResume);
        QTest::qWait(300);
        QVERIFY(alice->lastIs(kept));
        QCOMPARE(alice->service->currentSession()->isOnHold, refuseResume);
        bob.stop();
    }

    void failedRegistrationRefreshKeepsTheCallUp()
    {
        SipServiceOptions quick = Phone::defaultOptions();
        quick.registerExpires = 2s; // refreshed after 1.5 s
        quick.t1 = 25ms; // a request unanswered for 1.6 s times out
        quick.retrySchedule = { 100ms, 100ms, 100ms, 100ms, 100ms };
        // Declared before the phones: alice still reports Disconnected while she is destroyed.
        QList<SipConnectionStatus> statuses;
        auto alice = phone("alice", 440, quick), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QVERIFY(establish(*alice, *bob));
        QTRY_VERIFY_WITH_TIMEOUT(alice->hears(660) && bob->hears(440), 8000);
        // Kept so that the check at the end is for this very call and not for another one that
        // took its place.
        const QString id = alice->service->currentSession()->id;

        // The server stalls with the connection open: the refresh times out (408).
        alice->service->onStatusChanged
            = [&](SipConnectionStatus s, std::optional<QString>) { statuses.append(s); };
        // The status callback has been set only after the first registration, so a Connecting in
        // the list can come only from what follows the stall.
        m_server.freeze(true);
        // The result is kept and checked only after the server runs again; a failing QVERIFY here
        // would return at once and leave it frozen for the tests that follow. The refresh after
        // 1.5 s and its timeout of 1.6 s make about 3.1 s, well inside the 6 s.
        const bool failed
            = QTest::qWaitFor([&] { return statuses.contains(SipConnectionStatus::Error); }, 6000);
        QTest::qWait(300); // retries meet the stalled server too
        m_server.freeze(false);
        QVERIFY(failed);
        QTRY_COMPARE_WITH_TIMEOUT(alice->service->status(), SipConnectionStatus::Registered, 8000);
        QVERIFY(!statuses.contains(SipConnectionStatus::Connecting)); // no new connection
        QVERIFY(alice->lastIs(CallStatus::Active, id));
        QVERIFY(bob->lastIs(CallStatus::Active));
        QTRY_VERIFY_WITH_TIMEOUT(alice->hears(660) && bob->hears(440), 5000);
    }

    void dtmfInBandAndByInfoWhenTonesCannotBeSent()
    {
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QVERIFY(establish(*alice, *bob));
        QString received;
        // An Active call can still be without a media path. Tones sent before the connection is up
        // might not reach bob, so its state is waited for first.
        QTRY_VERIFY_WITH_TIMEOUT(bob->service->currentPeerConnection()
                && bob->service->currentPeerConnection()->connectionState()
                    == platform::PeerConnectionState::Connected,
            8000);
        bob->service->currentPeerConnection()->setEvents(
            { .dtmfReceived = [&](const QString &tone) { received += tone; } });
        auto tones = alice->service->sendDtmf("12#");
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringLiteral("12#"), 8000);

        // Held by the far end, alice may not send media: the tones go by SIP INFO.
        bob->service->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Held), 5000);
        QList<std::pair<QString, QByteArray>> infos;
        // Connected before the tone is sent, so its INFO cannot be missed.
        QObject::connect(bob->service->currentCall(), &sipua::Call::infoReceived,
            [&](const QString &type, const QByteArray &body) {
                infos.append({ type, body });
            });
        auto info = alice->service->sendDtmf("5");
        QTRY_COMPARE_WITH_TIMEOUT(infos.size(), 1, 5000);
        QCOMPARE(infos.first().first, QStringLiteral("application/dtmf-relay"));
        // The body is compared byte for byte: CRLF between the two fields, none after the last,
        // and a duration of 100 when the caller gives none.
        QCOMPARE(infos.first().second, QByteArray("Signal=5\r\nDuration=100"));
    }

    void callerIdHeaderReachesTheCallee()
    {
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        olvex::testing::SipWireCapture wire;
        // The number is given as a person would write it. The spaces, the brackets and the hyphen
        // are dropped on the way, and the plus sign stays: "+1 (555) 010-7788" goes out as
        // +15550107788.
        QVERIFY(!ring(*alice, *bob, QStringLiteral("+1 (555) 010-7788")).isEmpty());
        // Needs no wait, since bob rings already and the INVITE must have been sent by then.
        QVERIFY(wire.text().contains("X-Outbound-CallerID: +15550107788"));
        alice->service->hangupCurrentCall(486);
        QTRY_VERIFY_WITH_TIMEOUT(bob->lastIs(CallStatus::Ended), 8000);
    }

    void referRefusedByTheFarEndReportsTheStatusLine()
    {
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QVERIFY(establish(*alice, *bob));
        auto transfer = alice->service->blindTransfer("carol");
        // Bob is a full phone here, not an agent told to accept the REFER. The list may hold other
        // reports before the failure, so only the last entry is looked at.
        QTRY_VERIFY_WITH_TIMEOUT(
            !alice->transfer.isEmpty() && alice->transfer.last().startsWith("failed: "), 8000);
        QVERIFY2(alice->transfer.last().contains("SIP/2.0"), qPrintable(alice->transfer.last()));
        // The refusal has cost nothing: alice still has her call with bob.
        QVERIFY(alice->lastIs(CallStatus::Active));
    }

    void blindTransferReportsTheTargetsProgress_data()
    {
        QTest::addColumn<bool>("targetAnswers");
        QTest::addColumn<QStringList>("reports");
        // The first two reports are the same in both rows; only the last one depends on what carol
        // does.
        QTest::newRow("target answers") << true << QStringList { "Trying...", "In progress...", "complete" };
        QTest::newRow("target busy") << false
                                     << QStringList { "Trying...", "In progress...",
                                            "failed: SIP/2.0 486 Busy Here" };
    }
    void blindTransferReportsTheTargetsProgress()
    {
        QFETCH(bool, targetAnswers);
        auto alice = phone("alice", 440), carol = phone("carol", 880);
        // The transferee is a plain user agent that follows the REFER, with real media of its own.
        auto media = olvex::webrtc::createGstWebRtcMedia(
            { .loopbackOnly = true, .testToneHz = 660, .playoutToDevice = false });
        sipua::UserAgent bob(std::make_shared<WebRtcMediaSessionFactory>(*media));
        UaRecorder recorder;
        bob.addListener(&recorder);
        bob.start(plainAgentSettings("bob"));
        QVERIFY(waitRegistered({ alice.get(), carol.get() }));
        QTRY_VERIFY_WITH_TIMEOUT(bob.isRegistered(), 10000);

        auto call = alice->service->makeCall("bob", std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.newestCall() && recorder.newestCall()->isIncoming(), 10000);
        recorder.newestCall()->answer();
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Active), 10000);

        // Has to be in place before the transfer starts, as the REFER may arrive as soon as the
        // event loop runs.
        recorder.onRefer = [](sipua::IncomingRefer &refer) { refer.accept(); };
        auto transfer = alice->service->blindTransfer("carol");
        QTRY_VERIFY_WITH_TIMEOUT(!carol->incoming.isEmpty(), 10000);
        // Carol acts only after both progress reports are in. If she answered or refused sooner,
        // the final report could come before the second one, and the order in the table would no
        // longer hold.
        QTRY_COMPARE_WITH_TIMEOUT(alice->transfer.size(), 2, 5000);
        // Transferring is a passing state that a later update may already have replaced, so the
        // whole history is searched and not just the newest entry.
        const bool wasTransferring = std::any_of(alice->updates.cbegin(), alice->updates.cend(),
            [](const CallSession &s) { return s.status == CallStatus::Transferring; });
        QVERIFY(wasTransferring);
        if (targetAnswers)
            carol->service->answer(carol->incoming.last().id);
        else
            carol->service->hangupCurrentCall(486);
        QTRY_COMPARE_WITH_TIMEOUT(alice->transfer.size(), 3, 8000);
        // QTEST compares with the column of that name in the current row, so the texts and their
        // order both have to match.
        QTEST(alice->transfer, "reports");
        // A failed transfer gives the call back; a completed one ends it: the far end now talks to the
        // target.
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(targetAnswers ? CallStatus::Ended : CallStatus::Active), 5000);
        bob.stop();
    }

    void attendedTransferHoldsTheCallAndDialsTheConsultation()
    {
        auto alice = phone("alice", 440), bob = phone("bob", 660), carol = phone("carol", 880);
        QVERIFY(waitRegistered({ alice.get(), bob.get(), carol.get() }));
        QVERIFY(establish(*alice, *bob));
        // The consultation will bring updates of its own, so the first call is followed by its id
        // from here on.
        const QString first = alice->service->currentSession()->id;
        std::optional<QString> held;
        auto task = attendedTransfer(alice->service.get(), "carol", &held);
        // The transfer coroutine has finished when this is set; its result is the id of the call
        // that was put on hold.
        QTRY_VERIFY_WITH_TIMEOUT(held.has_value(), 8000);
        QCOMPARE(*held, first);
        QVERIFY(alice->lastIs(CallStatus::Held, first));
        QTRY_VERIFY_WITH_TIMEOUT(!carol->incoming.isEmpty(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(alice->service->consultSession().has_value(), 5000);
        QCOMPARE(alice->service->consultSession()->remoteNumber, QStringLiteral("carol"));
        // The consultation is kept next to the held call and does not replace it as the current
        // session.
        const auto current = alice->service->currentSession();
        QVERIFY(current.has_value());
        QCOMPARE(current->id, first);
    }

    void decliningAWaitingCallLeavesTheFirstCallUp()
    {
        auto alice = phone("alice", 440), bob = phone("bob", 660), carol = phone("carol", 880);
        QVERIFY(waitRegistered({ alice.get(), bob.get(), carol.get() }));
        QVERIFY(establish(*alice, *bob));
        const QString first = bob->service->currentSession()->id;
        // Bob is already in a call, so this one waits beside it and shows up as his consultation
        // session.
        const QString waiting = ring(*carol, *bob);
        QVERIFY(!waiting.isEmpty());
        QCOMPARE(bob->service->consultSession()->id, waiting);
        // With an id the hang-up applies to that call. It still rings, so it is rejected with 603,
        // while the connected call gets no BYE.
        QCOMPARE(bob->service->hangupCurrentCall(603, waiting), std::optional(SipHangupSignal::Reject));
        QTRY_VERIFY_WITH_TIMEOUT(
            bob->lastIs(CallStatus::Ended, waiting) && carol->lastIs(CallStatus::Ended), 8000);
        // The newest update belongs to the declined call, so the id is needed to look at the first
        // one.
        QVERIFY(bob->lastIs(CallStatus::Active, first));
        QCOMPARE(bob->service->currentSession()->id, first);
        QVERIFY(alice->lastIs(CallStatus::Active));
    }

    // The user is told why the call ended; the far end is sent a BYE, not left with a silent call.
    void farEndWithAnotherCertificateEndsTheCall_data()
    {
        QTest::addColumn<bool>("aliceCalls");
        QTest::newRow("the far end's answer forged") << true;
        QTest::newRow("the far end's offer forged") << false;
    }
    void farEndWithAnotherCertificateEndsTheCall()
    {
        QFETCH(bool, aliceCalls);
        auto alice = phone("alice", 440);
        auto media = olvex::webrtc::createGstWebRtcMedia(
            { .loopbackOnly = true, .testToneHz = 660, .playoutToDevice = false });
        // Bob's real session completes DTLS with its own certificate, while the description he
        // sends names another. Only alice can notice the difference.
        sipua::UserAgent bob(std::make_shared<RewritingMediaFactory>(*media, forgedFingerprint));
        UaRecorder recorder;
        bob.addListener(&recorder);
        bob.start(plainAgentSettings("bob"));
        QVERIFY(waitRegistered({ alice.get() }));
        QTRY_VERIFY_WITH_TIMEOUT(bob.isRegistered(), 10000);

        // Bob's description is the answer when alice calls and the offer when he does, so the two
        // rows cover both ways in which a fingerprint reaches alice.
        if (aliceCalls) {
            auto call = alice->service->makeCall("bob", std::nullopt);
            QTRY_VERIFY_WITH_TIMEOUT(recorder.newestCall() && recorder.newestCall()->isIncoming(), 10000);
            recorder.newestCall()->answer();
        } else {
            bob.call({ "alice", KamailioServer::domain });
            QTRY_VERIFY_WITH_TIMEOUT(!alice->incoming.isEmpty(), 10000);
            alice->service->answer(alice->incoming.last().id);
        }
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended), 10000);
        QCOMPARE(alice->last()->endReason,
            std::optional<QString>(QStringLiteral("Call ended: the audio connection could not be verified")));
        QVERIFY(!alice->service->currentSession());
        // Ended with the remote side as originator means that bob was told by alice and did not
        // give up by himself.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(recorder.calls.cbegin(), recorder.calls.cend(),
                                     [](const UaRecorder::CallReport &r) {
                                         return r.event.kind == sipua::CallStateKind::Ended
                                             && r.event.originator == sipua::Originator::Remote;
                                     }),
            10000);
        bob.stop();
    }

    // The audio does not pass the SIP server: its restart leaves the call up, and afterwards the dialog
    // carries the far end's hang-up again.
    void serverRestartKeepsTheCall()
    {
        auto alice = phone("alice", 440), bob = phone("bob", 660);
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QVERIFY(establish(*alice, *bob));
        m_server.stop();
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        QVERIFY(waitRegistered({ alice.get(), bob.get() }));
        QTest::qWait(1500); // the target refreshes
        QVERIFY(alice->lastIs(CallStatus::Active) && bob->lastIs(CallStatus::Active));
        QTRY_VERIFY_WITH_TIMEOUT(alice->hears(660) && bob->hears(440), 5000);
        // The two ends have kept the dialog through the restart, so the BYE still finds alice by
        // way of the new server process. Any signal will do here; what counts is that one was
        // sent.
        QVERIFY(bob->service->hangupCurrentCall(486));
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended), 5000);
        QVERIFY(!alice->last()->endReason);
    }

    // With no way for a packet between the two ends, the answered call is not left up as connected: it ends
    // with a BYE once the bound for its audio to come up is over.
    void callWithNoAudioPathEnds()
    {
        const auto mediaA = olvex::webrtc::createGstWebRtcMedia(
            { .loopbackOnly = true, .testToneHz = 440, .playoutToDevice = false });
        const auto mediaB = olvex::webrtc::createGstWebRtcMedia(
            { .loopbackOnly = true, .testToneHz = 660, .playoutToDevice = false });
        // Both ends have to be changed. With one true port left in either description, the other
        // end could still reach it and the path would come up.
        sipua::UserAgent alice(std::make_shared<RewritingMediaFactory>(*mediaA, unreachableCandidates));
        sipua::UserAgent bob(std::make_shared<RewritingMediaFactory>(*mediaB, unreachableCandidates));
        UaRecorder aliceSaw, bobSaw;
        alice.addListener(&aliceSaw);
        bob.addListener(&bobSaw);
        auto aliceSettings = plainAgentSettings("alice"), bobSettings = plainAgentSettings("bob");
        // Short, so that the test need not sit through the usual limit, and the same on both
        // sides, so that either may be the first to give up.
        aliceSettings.mediaConnectTimeout = bobSettings.mediaConnectTimeout = 3000ms;
        alice.start(aliceSettings);
        bob.start(bobSettings);
        QTRY_VERIFY_WITH_TIMEOUT(alice.isRegistered() && bob.isRegistered(), 10000);

        alice.call({ "bob", KamailioServer::domain });
        QTRY_VERIFY_WITH_TIMEOUT(bobSaw.newestCall() && bobSaw.newestCall()->isIncoming(), 10000);
        bobSaw.newestCall()->answer();
        const auto reported = [](const UaRecorder &r, sipua::CallStateKind kind) {
            return std::any_of(r.calls.cbegin(), r.calls.cend(),
                [kind](const UaRecorder::CallReport &c) { return c.event.kind == kind; });
        };
        // The clock starts when alice has seen the answer, which is slightly after the limit may
        // have begun to run. That is why less than 3000 ms is accepted below.
        QTRY_VERIFY_WITH_TIMEOUT(reported(aliceSaw, sipua::CallStateKind::Confirmed), 10000);
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        // Gives the first Ended event in the order of the reports, or an empty optional while
        // there is none, so it can serve both as the condition of the wait and as the source of
        // the cause.
        const auto endOf = [](const UaRecorder &r) {
            for (const auto &c : r.calls) {
                if (c.event.kind == sipua::CallStateKind::Ended)
                    return std::optional(c.event);
            }
            return std::optional<sipua::CallStateEvent>();
        };
        // The wait is longer than the 5 s allowed below, so a call that ends late fails with its
        // measured time and not just with a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(endOf(aliceSaw) && endOf(bobSaw), 8000);
        const qint64 endedAfter = sinceAnswer.elapsed();
        QVERIFY2(endedAfter > 2500 && endedAfter < 5000, qPrintable(QString::number(endedAfter)));
        // Whether an end gave up itself or got the other's BYE first, it says why.
        QCOMPARE(endOf(aliceSaw)->cause, QString(sipua::mediaLostCause));
        QCOMPARE(endOf(bobSaw)->cause, QString(sipua::mediaLostCause));
        alice.stop();
        bob.stop();
    }

    // A far end whose media stops for good (its stream gone, its signalling still there) is noticed: the call
    // shows its audio reconnecting, then ends with the reason and a BYE.
    void farEndWhoseMediaStopsIsNoticed()
    {
        SipServiceOptions options = Phone::defaultOptions();
        // Bounds how long the call may stay in the reconnecting state. It starts to count after
        // the loss has been noticed, so the whole time to the end is longer than these 2 s.
        options.mediaRecoveryTimeout = 2000ms;
        auto alice = phone("alice", 440, options);
        const auto media = olvex::webrtc::createGstWebRtcMedia(
            { .loopbackOnly = true, .testToneHz = 660, .playoutToDevice = false });
        sipua::UserAgent bob(std::make_shared<WebRtcMediaSessionFactory>(*media));
        UaRecorder bobSaw;
        bob.addListener(&bobSaw);
        bob.start(plainAgentSettings("bob"));
        QVERIFY(waitRegistered({ alice.get() }));
        QTRY_VERIFY_WITH_TIMEOUT(bob.isRegistered(), 10000);
        auto call = alice->service->makeCall("bob", std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(bobSaw.newestCall() && bobSaw.newestCall()->isIncoming(), 10000);
        bobSaw.newestCall()->answer();
        // The media has to flow first, or the test would show a call that never had audio instead
        // of one that lost it.
        QTRY_VERIFY_WITH_TIMEOUT(alice->hears(660), 8000);
        QVERIFY(!alice->last()->audioReconnecting);

        // Closes the media alone. Bob's user agent stays registered and in the dialog, so alice
        // gets no BYE and has to find out from the missing stream.
        bobSaw.newestCall()->mediaSession()->close();
        QElapsedTimer sinceStop;
        sinceStop.start();
        QTRY_VERIFY_WITH_TIMEOUT(alice->last()->audioReconnecting, 6000);
        const qint64 noticedAfter = sinceStop.elapsed();
        // Losing the audio is a flag on the session and not a status of its own: the call stays
        // Active while recovery is still possible.
        QCOMPARE(alice->last()->status, CallStatus::Active);
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended), 5000);
        const qint64 endedAfter = sinceStop.elapsed();
        std::printf("far end's media stopped: noticed after %lld ms, call ended after %lld ms\n",
            static_cast<long long>(noticedAfter), static_cast<long long>(endedAfter));
        // The lower limit matters as much as the upper one: a short gap in the stream must not be
        // reported to the user as a loss.
        QVERIFY2(noticedAfter >= 2500 && noticedAfter < 5000, qPrintable(QString::number(noticedAfter)));
        QCOMPARE(alice->last()->endReason,
            std::optional<QString>(QStringLiteral("Call ended: no audio connection")));
        // Bob's signalling was left running, so he can still receive alice's BYE; an end with the
        // remote side as originator shows that it came.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(bobSaw.calls.cbegin(), bobSaw.calls.cend(),
                                     [](const UaRecorder::CallReport &r) {
                                         return r.event.kind == sipua::CallStateKind::Ended
                                             && r.event.originator == sipua::Originator::Remote;
                                     }),
            5000);
        bob.stop();
    }
};

QTEST_GUILESS_MAIN(TestSipCalls)
#include "tst_sip_calls.moc"
