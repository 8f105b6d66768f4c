/*
 * Runs calls between two peer connections inside one process and checks the descriptions they
 * exchange, the packets seen on the wire and the audio decoded from them. A test builds its own
 * endpoints, carries offer and answer between them as plain strings, and then polls on the Qt
 * event loop until the state or tone it waits for appears. The order is createOffer on one end,
 * createAnswer on the other, then setRemoteDescription back on the first. What the tests share is
 * the STUN and TURN server, started ahead of them. The two ends send sines of different pitch, so
 * the tone heard tells whose audio arrived; tests that need a sound server skip themselves without
 * one.
 */
#include "call_endpoint.h"
#include <olvex/test/pactl.h>
#include <olvex/test/settle.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <coturn_server.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>

using olvex::testing::await;
using olvex::webrtc::PlayoutReport;
using olvex::webrtc::RtpArrival;
using olvex::webrtc::WireReport;

using namespace olvex::platform;

namespace {

// The two pitches must stay different, or an end that hears itself could not be told from one that
// hears the other. The sine module loaded in dtmfKeepsTheMicrophoneFlowing is also set to 440 and
// is listened for as callerHz, so both change together.
constexpr double callerHz = 440;
constexpr double calleeHz = 880;

// Turns a thrown std::exception into its text, so a test can look for an error name in it. An
// empty result stands for "nothing was thrown"; an exception not derived from std::exception
// passes through to the caller.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Packets that reached the decoder during a settled stretch of time.
qint64 packetsOver(const CallEndpoint &e, int ms)
{
    QTest::qWait(200); // packets already in flight
    // Only the packet count is read here, so the frequency passed to heard() has no bearing. The
    // result is the growth between two readings: 120 before and 145 after give 25, which is about
    // what a flowing stream of 20 ms frames delivers in 500 ms.
    const qint64 before = e.heard(0).rtpPackets;
    QTest::qWait(ms);
    return e.heard(0).rtpPackets - before;
}

// Packets keep reaching the decoder (bounded wait, for slow machines).
bool keepsReceiving(const CallEndpoint &e)
{
    const qint64 before = e.heard(0).rtpPackets;
    // Needs at least six new packets, some 120 ms of audio at 20 ms a frame, so a single straggler
    // does not pass for a stream.
    return QTest::qWaitFor([&] { return e.heard(0).rtpPackets > before + 5; }, 3000);
}

// The match stops before the line ending, so replacing it leaves the CRLF that separates it from
// the next line.
const QRegularExpression fingerprintLine(QStringLiteral("a=fingerprint:(\\S+) [0-9A-Fa-f:]+"));

// The description with its certificate fingerprint replaced by one of no certificate.
QString forgedFingerprint(QString sdp)
{
    // 32 pairs joined by colons have the length of a SHA-256 digest, so the line stays well formed
    // and is turned down for its value, not for its syntax.
    const QString forged = QStringLiteral("a=fingerprint:sha-256 ")
        + QStringList(32, QStringLiteral("AB")).join(QLatin1Char(':'));
    // replace() changes every matching line, and changes `sdp` itself; the parameter is taken by
    // value, so the caller keeps the true description.
    const QString result = sdp.replace(fingerprintLine, forged);
    // Had no line matched, the test would go on with an unforged description. The check is present
    // only in builds that have assertions enabled.
    Q_ASSERT(result.contains(forged));
    return result;
}

// Takes out each fingerprint line together with its line ending, because an empty line left in its
// place would break the description.
QString withoutFingerprint(QString sdp)
{
    return sdp.remove(QRegularExpression(QStringLiteral("a=fingerprint:[^\r\n]*\r?\n")));
}

// Reads the meter once and does not wait, so a caller polls it wherever the audio may still be on
// its way. A level above 0.1 counts as the tone being present.
bool hears(const CallEndpoint &listener, double hz)
{
    return listener.heard(hz).toneLevel > 0.1;
}

// At least `packets` more audio packets arrive within a few bursts of a source that delivers in
// blocks of seconds, and the tone is heard in what they decode to. The meter keeps the last audio
// decoded, and a burst may decode to silence, so it is read while new audio comes.
bool receivesAudio(const CallEndpoint &listener, double hz, int packets)
{
    const qint64 before = listener.heard(0).rtpPackets;
    bool heard = false;
    return QTest::qWaitFor(
        [&] {
            const PlayoutReport now = listener.heard(hz);
            // Once the tone was heard it stays noted, since the count may be reached only while a
            // burst decodes to silence. With `before` at 100 and 12 packets wanted, a tone
            // measured at 103 still counts when packet 112 comes. Asking for a count above
            // `before` keeps a tone left in the meter from earlier audio from passing.
            heard = heard || (now.rtpPackets > before && now.toneLevel > 0.1);
            return heard && now.rtpPackets >= before + packets;
        },
        20000);
}

// The sound server's default source, or empty when there is no sound server.
QString defaultSource()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), { QStringLiteral("get-default-source") });
    // waitForFinished() is also false when pactl could not be started, so a machine without the
    // tool gives the same empty answer as one without a server. The call blocks without running
    // the event loop, for up to five seconds.
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return {};
    return QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
}

// The Opus packets of a stream, as the receiving wire saw them.
QList<RtpArrival> opusPackets(const WireReport &wire, int opusPt)
{
    QList<RtpArrival> opus;
    // Telephone events travel under a payload type of their own and would disturb the step from
    // one audio packet to the next. The order of the report is kept, as the caller compares
    // neighbours.
    for (const RtpArrival &p : wire.rtp) {
        if (p.payloadType == opusPt)
            opus.append(p);
    }
    return opus;
}

} // namespace

// Qt Test runs each private slot as a test, with initTestCase first; a slot whose name ends in
// _data supplies the rows for the test of the same name, which reads them by QFETCH. The helpers
// stand outside the slots section so that they are not run as tests.
class TestWebRtcCall : public QObject {
    Q_OBJECT

private:
    // Serves the STUN and TURN entries of all configurations used here, so it has to be up before
    // an endpoint gathers candidates.
    olvex::test::CoturnServer m_turn;

    // One server entry, made of a list of URLs, a user name and a password; the last two stay
    // empty for STUN. The gathering time-out and the transport policy keep their defaults.
    PeerConnectionConfig stunConfig() const { return { .iceServers = { { { m_turn.stunUrl() }, {}, {} } } }; }

    // Offer from `a`, answer from `b`, both connected.
    void connectCall(CallEndpoint &a, CallEndpoint &b)
    {
        const QString offer = await(a.pc->createOffer());
        // createAnswer takes in the offer and produces the answer in one step, so `b` needs no
        // further call. The descriptions already carry their candidates, and nothing else has to
        // pass between the ends.
        const QString answer = await(b.pc->createAnswer(offer));
        await(a.pc->setRemoteDescription(answer));
        // Each end reaches Connected by itself, so both are waited for before a test relies on
        // media in either direction.
        QTRY_VERIFY_WITH_TIMEOUT(a.isConnected() && b.isConnected(), 5000);
    }

    // A re-offer from `a` with its wanted direction, answered by `b`.
    void renegotiate(CallEndpoint &a, CallEndpoint &b, MediaDirection direction, QString *offerOut = nullptr,
        QString *answerOut = nullptr)
    {
        // Only `a` states a wish here. `b` answers with the wish it had before, limited by what
        // the offer allows: a send-only offer to an end that wants both ways gives recvonly, and
        // to an end that itself holds it gives inactive.
        const QString offer = await(a.pc->createOffer(direction));
        const QString answer = await(b.pc->createAnswer(offer));
        await(a.pc->setRemoteDescription(answer));
        if (offerOut)
            *offerOut = offer;
        if (answerOut)
            *answerOut = answer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // A failure here makes Qt Test leave out all the tests, which could not gather their
        // candidates without the server.
        QVERIFY2(m_turn.start(&error), qPrintable(error));
    }

    // Goes through the call step by step instead of using connectCall, because it needs both
    // descriptions afterwards to compare them with the packets that arrived.
    void offerAndAnswerCarryAudioBothWays()
    {
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        const QString offer = await(caller.pc->createOffer());
        // Non-trickle: the one offer carries the candidates and the DTMF codec.
        QVERIFY(offer.contains(QLatin1String("a=candidate:")));
        // The endpoints gather on loopback unless told otherwise, so this address is the one to
        // expect.
        QVERIFY(offer.contains(QLatin1String("127.0.0.1")));
        QVERIFY(offer.contains(QLatin1String("UDP/TLS/RTP/SAVPF")));
        QVERIFY(offer.contains(QLatin1String("a=rtcp-mux")));
        QVERIFY(offer.contains(QLatin1String("a=group:BUNDLE")));
        QVERIFY(offer.contains(QLatin1String("OPUS/48000/2"), Qt::CaseInsensitive));
        // The event clock of 48000 is that of Opus, which lets digits and audio share one stream.
        // dtmfRefusedWhenTheFarEndHasNoTelephoneEvent cuts out this very line, so a new payload
        // number has to be changed there too.
        QVERIFY(offer.contains(QLatin1String("a=rtpmap:101 telephone-event/48000")));
        QVERIFY(offer.contains(QLatin1String("a=sendrecv")));
        // Announcing trickle would tell the far end that more candidates may follow, and none are
        // sent later.
        QVERIFY(!offer.contains(QLatin1String("a=ice-options:trickle")));

        const QString answer = await(callee.pc->createAnswer(offer));
        QVERIFY(answer.contains(QLatin1String("a=candidate:")));
        QVERIFY(answer.contains(QLatin1String("a=rtpmap:101 telephone-event/48000")));
        QVERIFY(answer.contains(QLatin1String("a=sendrecv")));
        await(caller.pc->setRemoteDescription(answer));

        QTRY_VERIFY_WITH_TIMEOUT(caller.isConnected() && callee.isConnected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(hears(caller, calleeHz) && hears(callee, callerHz), 5000);
        // Checked after the far tone has been heard, so that silence at the start cannot pass for
        // the absence of an echo. An end must not hear its own source.
        QVERIFY(!hears(caller, callerHz));
        QVERIFY(!hears(callee, calleeHz));
        // The endpoint appends an entry for each report, so a stream announced twice would show as
        // 2.
        QCOMPARE(caller.remoteStreams.size(), 1);
        QCOMPARE(callee.remoteStreams.size(), 1);
        QCOMPARE(caller.localStreams.size(), 1);
        QVERIFY(caller.errors.isEmpty() && callee.errors.isEmpty());
        QVERIFY(caller.failures.isEmpty() && callee.failures.isEmpty());
        // Each description names the source its packets then come from: a far end that was not
        // told cannot count what it lost of them.
        const auto namesItsSource = [](const QString &sdp, const CallEndpoint &receiver) {
            const QList<RtpArrival> rtp = olvex::webrtc::wireReport(*receiver.pc).rtp;
            // The space after the number ends the match: without it, source 1234 would also be
            // found in a line for 12345.
            return !rtp.isEmpty() && sdp.contains(QStringLiteral("a=ssrc:%1 ").arg(rtp.first().ssrc));
        };
        // The offer describes what the caller sends, so it is compared with the packets the callee
        // received, and the answer the other way round.
        QVERIFY2(namesItsSource(offer, callee), qPrintable(offer));
        QVERIFY2(namesItsSource(answer, caller), qPrintable(answer));
    }

    // Whoever completes DTLS with a certificate other than the one the description names holds
    // the media keys: that end refuses the call and no audio is decoded on either side.
    void forgedFingerprintEndsTheMedia_data()
    {
        QTest::addColumn<bool>("inOffer");
        QTest::newRow("forged in the offer") << true;
        QTest::newRow("forged in the answer") << false;
    }

    void forgedFingerprintEndsTheMedia()
    {
        QFETCH(bool, inOffer);
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        QString offer = await(caller.pc->createOffer());
        if (inOffer)
            offer = forgedFingerprint(offer);
        QString answer = await(callee.pc->createAnswer(offer));
        if (!inOffer)
            answer = forgedFingerprint(answer);
        await(caller.pc->setRemoteDescription(answer));

        // The end that reads the forged description is the one that sees the wrong certificate:
        // the callee for an offer, the caller for an answer. The other end was given a true
        // fingerprint and has nothing to object to.
        CallEndpoint &refusing = inOffer ? callee : caller;
        CallEndpoint &deceived = inOffer ? caller : callee;
        QTRY_COMPARE_WITH_TIMEOUT(refusing.failures.size(), 1, 5000);
        QVERIFY2(refusing.failures.first().contains(QLatin1String("SecurityError")),
            qPrintable(refusing.failures.first()));
        QVERIFY(deceived.failures.isEmpty());
        // Zero packets right after the failure would prove little. The second leaves time for
        // audio to come through, and for a repeated failure report that the last check would
        // count.
        QTest::qWait(1000);
        QCOMPARE(refusing.heard(0).rtpPackets, 0);
        QCOMPARE(deceived.heard(0).rtpPackets, 0);
        QCOMPARE(refusing.failures.size(), 1);
    }

    void descriptionWithoutFingerprintIsRefused_data()
    {
        QTest::addColumn<bool>("inOffer");
        QTest::newRow("absent from the offer") << true;
        QTest::newRow("absent from the answer") << false;
    }

    // Here the operation that is given the description fails by itself, before any handshake, so
    // the error is thrown by the awaited task instead of arriving through the `failed` event as
    // for a forged fingerprint.
    void descriptionWithoutFingerprintIsRefused()
    {
        QFETCH(bool, inOffer);
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        QString offer = await(caller.pc->createOffer());
        QString error;
        // The refusal shows in whichever call reads the stripped text: createAnswer for an offer,
        // setRemoteDescription for an answer.
        if (inOffer) {
            error = errorOf([&] { await(callee.pc->createAnswer(withoutFingerprint(offer))); });
        } else {
            const QString answer = await(callee.pc->createAnswer(offer));
            error = errorOf([&] { await(caller.pc->setRemoteDescription(withoutFingerprint(answer))); });
        }
        QVERIFY2(error.contains(QLatin1String("SecurityError")), qPrintable(error));
        QTest::qWait(1000);
        // One end alone refuses, so it is enough that the two are not both connected; the packet
        // counts then show that neither decoded anything.
        QVERIFY(!caller.isConnected() || !callee.isConnected());
        QCOMPARE(caller.heard(0).rtpPackets, 0);
        QCOMPARE(callee.heard(0).rtpPackets, 0);
    }

    void gatheringEndsOnceUsableCandidatesAreIn_data()
    {
        QTest::addColumn<bool>("loopbackOnly");
        QTest::addColumn<bool>("relay"); // a TURN server, which only 127.0.0.1 reaches
        QTest::newRow("loopback, STUN and TURN") << true << true;
        QTest::newRow("every interface, STUN") << false << false;
    }

    // Without trickle a description waits for its candidates: it goes out as soon as the host
    // candidates (and the relay) are in, long before the gathering time-out, without link-local ones.
    void gatheringEndsOnceUsableCandidatesAreIn()
    {
        QFETCH(bool, loopbackOnly);
        QFETCH(bool, relay);
        // The time-out of 3000 ms is twice the 1500 ms allowed below. A description that waited
        // for the time-out would therefore fail the check, while a slow machine still has some
        // room.
        PeerConnectionConfig config { .iceServers = { { { m_turn.stunUrl() }, {}, {} } },
            .iceGatheringTimeout = std::chrono::milliseconds(3000) };
        if (relay)
            config.iceServers.append({ { m_turn.turnUrl() }, m_turn.username(), m_turn.password() });
        {
            // The process's DTLS certificate is made before the clock runs.
            CallEndpoint earlier(callerHz, stunConfig());
            await(earlier.pc->createOffer());
        }
        CallEndpoint caller(callerHz, config, {}, loopbackOnly);
        CallEndpoint callee(calleeHz, config, {}, loopbackOnly);
        QElapsedTimer clock;
        clock.start();
        const QString offer = await(caller.pc->createOffer());
        const qint64 offered = clock.elapsed();
        const QString answer = await(callee.pc->createAnswer(offer));
        // The clock runs on from the offer, so its share is taken off: an offer at 200 ms and an
        // answer ready at 450 ms give 250 ms for the answer.
        const qint64 answered = clock.elapsed() - offered;
        // Steps over foundation, component, transport and priority to test the address field
        // alone, so a related address further along the line does not match.
        static const QRegularExpression linkLocal(
            QStringLiteral("a=candidate:\\S+ \\d+ \\S+ \\d+ (fe80:|169\\.254\\.)"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString &description : { offer, answer }) {
            QVERIFY2(description.contains(QLatin1String("typ host")), qPrintable(description));
            QVERIFY2(!relay || description.contains(QLatin1String("typ relay")), qPrintable(description));
            QVERIFY2(!description.contains(linkLocal), qPrintable(description));
        }
        QVERIFY2(offered < 1500 && answered < 1500,
            qPrintable(QStringLiteral("offer %1 ms, answer %2 ms").arg(offered).arg(answered)));
        // A description sent out early must also be good enough to connect with, not just quick.
        await(caller.pc->setRemoteDescription(answer));
        QTRY_VERIFY_WITH_TIMEOUT(caller.isConnected() && callee.isConnected(), 5000);
        qInfo("offer %lld ms, answer %lld ms", offered, answered);
    }

    void holdAndResume_data()
    {
        QTest::addColumn<bool>("callerHolds");
        QTest::newRow("caller holds") << true;
        QTest::newRow("callee holds") << false;
    }

    void holdAndResume()
    {
        QFETCH(bool, callerHolds);
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        connectCall(caller, callee);
        CallEndpoint &holder = callerHolds ? caller : callee;
        CallEndpoint &held = callerHolds ? callee : caller;
        // The held end has to be heard first; otherwise the zero packets expected during the hold
        // could mean that its audio had never started.
        QTRY_VERIFY_WITH_TIMEOUT(hears(holder, held.toneHz), 5000);

        QString offer, answer;
        renegotiate(holder, held, MediaDirection::SendOnly, &offer, &answer);
        QVERIFY(offer.contains(QLatin1String("a=sendonly")));
        QVERIFY(answer.contains(QLatin1String("a=recvonly")));
        QVERIFY(!answer.contains(QLatin1String("a=sendrecv")));
        QCOMPARE(holder.pc->direction(), MediaDirection::SendOnly);
        QCOMPARE(held.pc->direction(), MediaDirection::RecvOnly);
        // A stream still flowing would bring about 25 packets in these 500 ms.
        QCOMPARE(packetsOver(holder, 500), 0);
        QVERIFY(keepsReceiving(held)); // the holder may still send (music on hold)

        renegotiate(holder, held, MediaDirection::SendRecv, &offer, &answer);
        QVERIFY(answer.contains(QLatin1String("a=sendrecv")));
        QCOMPARE(held.pc->direction(), MediaDirection::SendRecv);
        // The meter keeps the last audio it decoded, so the tone alone might date from before the
        // hold. New packets are required first, and the tone after them.
        QVERIFY(keepsReceiving(holder));
        QTRY_VERIFY_WITH_TIMEOUT(hears(holder, held.toneHz), 3000);
        // Both re-offers must leave the running connection in place.
        QVERIFY(caller.isConnected() && callee.isConnected());
    }

    void holdOnBothEndsIsInactive()
    {
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        connectCall(caller, callee);
        // The callee is now receive-only because of the caller's hold, not by its own wish, which
        // is still to send and receive.
        renegotiate(caller, callee, MediaDirection::SendOnly);
        // The callee holds too while held: its own wish meets the caller's.
        QString offer, answer;
        // The roles change: the callee offers and the caller answers with its standing hold. Both
        // want only to send and neither will receive, so nothing is left to flow.
        renegotiate(callee, caller, MediaDirection::SendOnly, &offer, &answer);
        QVERIFY(answer.contains(QLatin1String("a=inactive")));
        QCOMPARE(caller.pc->direction(), MediaDirection::Inactive);
        QCOMPARE(callee.pc->direction(), MediaDirection::Inactive);
        QCOMPARE(packetsOver(caller, 400), 0);
        QCOMPARE(packetsOver(callee, 400), 0);
    }

    void dtmfDigitsArrive_data()
    {
        QTest::addColumn<bool>("fromCaller");
        QTest::newRow("caller to callee") << true;
        QTest::newRow("callee to caller") << false;
    }

    void dtmfDigitsArrive()
    {
        QFETCH(bool, fromCaller);
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        connectCall(caller, callee);
        CallEndpoint &sender = fromCaller ? caller : callee;
        CallEndpoint &receiver = fromCaller ? callee : caller;
        // Six tones of 100 ms with gaps of 70 ms take about one second, well within the wait
        // below. The string mixes digits, a letter and both signs.
        sender.pc->insertDtmf(QStringLiteral("1#9*A0"), 100, 70);
        // The endpoint adds each reported tone to the string, so a digit lost, doubled or out of
        // order makes the comparison fail.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.tones, QStringLiteral("1#9*A0"), 5000);
        QVERIFY(sender.tones.isEmpty());
    }

    void dtmfKeepsTheMicrophoneFlowing()
    {
        // A sound-server source of a fixed two-second latency: it delivers two seconds at a time,
        // ahead of the pipeline clock.
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
            { "load-module", "module-sine-source", "source_name=olvex_sine", "frequency=440" });
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
            QSKIP("No sound server: run under scripts/test (a private PulseAudio)");
        // On success pactl prints the index of the loaded module, which is needed to unload it
        // again.
        const QString module = QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
        // Set up before the endpoints and therefore run after they are destroyed, so the source is
        // removed once the call that uses it has gone. It also runs when a check below returns
        // early.
        const auto unload = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("pactl"), { "unload-module", module });
        });

        // With a device named, the endpoint's own test tone is switched off, so the 440 Hz heard
        // at the callee can only come from the sound server.
        CallEndpoint caller(callerHz, stunConfig(), QStringLiteral("olvex_sine")),
            callee(calleeHz, stunConfig());
        connectCall(caller, callee);
        // Waits for the first burst, so that the digits go into a stream that is already running.
        QVERIFY(receivesAudio(callee, callerHz, 1));
        caller.pc->insertDtmf(QStringLiteral("15"), 100, 70);
        QTRY_COMPARE_WITH_TIMEOUT(callee.tones, QStringLiteral("15"), 5000);
        // The rest of the call: more than one further burst gets through.
        QVERIFY(receivesAudio(callee, callerHz, 12));
    }

    void everyMicrophoneFrameGoesOutFromTheStart_data()
    {
        QTest::addColumn<bool>("fromCaller");
        QTest::addColumn<QString>("source"); // empty: the default source
        QTest::newRow("caller's microphone") << true << QString();
        QTest::newRow("callee's microphone") << false << QString();
        // Its first data comes seconds late.
        QTest::newRow("output's monitor") << true << QStringLiteral("monitor");
        // Posts two seconds at a time, ahead of real time.
        QTest::newRow("two-second blocks") << true << QStringLiteral("sine");
    }

    // Each 20 ms of a sound-server microphone leaves as one packet, one frame of timestamps after
    // the last, paced in real time, from as soon as the connection is up (or the source's first
    // audio, for one that delivers in blocks).
    void everyMicrophoneFrameGoesOutFromTheStart()
    {
        QFETCH(bool, fromCaller);
        QFETCH(QString, source);
        // Asked for in all rows, including those that replace it below, since an empty answer is
        // how a missing sound server is noticed.
        QString microphone = defaultSource();
        if (microphone.isEmpty())
            QSKIP("No sound server: run under scripts/test (a private PulseAudio)");
        QString module;
        // Holds `module` by reference and so sees the index filled in later. In rows that load
        // nothing it stays empty and there is nothing to unload.
        const auto unload = qScopeGuard([&] {
            if (!module.isEmpty())
                olvex::testing::pactl({ QStringLiteral("unload-module"), module });
        });
        if (source == QLatin1String("sine")) {
            QVERIFY(olvex::testing::pactl(
                { QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                    QStringLiteral("source_name=olvex_blocks"), QStringLiteral("frequency=440") },
                &module));
            microphone = QStringLiteral("olvex_blocks");
        } else if (source == QLatin1String("monitor")) {
            // PulseAudio names the source that records an output after the sink, with ".monitor"
            // added.
            QVERIFY(olvex::testing::pactl({ QStringLiteral("get-default-sink") }, &microphone));
            microphone += QLatin1String(".monitor");
        }
        // Only the end under test gets the microphone. The empty name gives the other one its
        // built-in tone.
        CallEndpoint caller(callerHz, stunConfig(), fromCaller ? microphone : QString());
        CallEndpoint callee(calleeHz, stunConfig(), fromCaller ? QString() : microphone);
        connectCall(caller, callee);
        const CallEndpoint &sender = fromCaller ? caller : callee;
        const CallEndpoint &receiver = fromCaller ? callee : caller;
        // Must be the payload type the endpoints agree on for Opus; with another number no packet
        // would be selected and the wait below would run out.
        constexpr int opusPt = 111;
        // Long enough that one late packet at either end does not move the rate by much.
        constexpr qint64 spanUs = 5000000;
        // Waits for five seconds of stream, not five seconds of time, and allows 12.5 s in all
        // because some of the sources deliver their first audio late.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<RtpArrival> opus = opusPackets(olvex::webrtc::wireReport(*receiver.pc), opusPt);
                return !opus.isEmpty() && opus.last().atUs - opus.first().atUs >= spanUs;
            },
            12500));
        const QList<RtpArrival> opus = opusPackets(olvex::webrtc::wireReport(*receiver.pc), opusPt);
        // Sender times are subtracted from receiver times below, so the reports of both ends have
        // to use one clock.
        const qint64 upAtUs = olvex::webrtc::wireReport(*sender.pc).connectedAtUs;
        QVERIFY(upAtUs > 0);

        // The sound server starts a source in 50-80 ms, and a monitor or a block-wise source much
        // later: the first packet is due one frame after both the connection and the first audio.
        const qint64 capturedAtUs = olvex::webrtc::setUpReport(*sender.pc).firstCapturedAtUs;
        QVERIFY(capturedAtUs > 0);
        const qint64 firstAfterUpMs = (opus.first().atUs - upAtUs) / 1000;
        // Counts from the later of the two events. Connected at 100 ms, first audio at 2100 ms and
        // first packet at 2125 ms give 2025 ms after the connection, but only 25 ms after both.
        // The limit of 40 ms is two frames.
        const qint64 firstAfterBothMs = (opus.first().atUs - std::max(upAtUs, capturedAtUs)) / 1000;
        QVERIFY2(firstAfterBothMs <= 40,
            qPrintable(QStringLiteral("first packet %1 ms after DTLS, %2 ms after the first audio")
                           .arg(firstAfterUpMs)
                           .arg((opus.first().atUs - capturedAtUs) / 1000)));
        QStringList irregular;
        // How far each packet came behind the media time its timestamp says, against the first.
        qint64 earliestUs = 0, latestUs = 0;
        for (qsizetype i = 1; i < opus.size(); ++i) {
            // Unsigned types of the fields' own widths keep the steps right across a wrap:
            // sequence 65535 followed by 0 gives 1.
            const quint32 step = opus[i].timestamp - opus[i - 1].timestamp;
            const quint16 sequenceStep = opus[i].sequence - opus[i - 1].sequence;
            // 960 ticks are 20 ms at 48 kHz. One lost packet would show as +1920 with a sequence
            // step of 2.
            if (step != 960 || sequenceStep != 1)
                irregular.append(QStringLiteral("#%1: +%2 (seq +%3)").arg(i).arg(step).arg(sequenceStep));
            // A tick lasts 1000/48 µs, so 960 ticks make 20000 µs; a packet one frame on that
            // arrives after 23000 µs is 3000 µs behind. The timestamps are subtracted as 32-bit
            // values before widening, so a wrap does no harm, and multiplying before dividing
            // keeps the precision.
            const qint64 behindUs = (opus[i].atUs - opus.first().atUs)
                - qint64(opus[i].timestamp - opus.first().timestamp) * 1000 / 48;
            // Both bounds start at 0, the first packet's own offset. Judging the spread between
            // them means a late first packet does not count against the rest: if it came 30 ms
            // late, the others sit near -30 ms and the spread is still only 30 ms.
            earliestUs = std::min(earliestUs, behindUs);
            latestUs = std::max(latestUs, behindUs);
        }
        QVERIFY2(irregular.isEmpty(), qPrintable(irregular.mid(0, 10).join(QLatin1String(", "))));
        // N packets enclose N - 1 intervals: 251 packets over exactly five seconds are 50 per
        // second.
        const double perSecond = (opus.size() - 1) * 1e6 / double(opus.last().atUs - opus.first().atUs);
        QVERIFY2(
            perSecond >= 49 && perSecond <= 51, qPrintable(QStringLiteral("%1 packets/s").arg(perSecond)));
        // No burst and no growing delay: every packet within a few frames of its time (a block
        // sent at once would be seconds early, a delay that grows would show at the end). A
        // loaded machine delays a packet now and then, never the whole stream.
        QVERIFY2(latestUs - earliestUs <= 150000,
            qPrintable(QStringLiteral("packets %1..%2 ms off their time")
                           .arg(earliestUs / 1000)
                           .arg(latestUs / 1000)));
        qInfo("%lld packets, %.1f/s, first %lld ms after DTLS and %lld ms after both it and the first audio, "
              "%lld..%lld ms off their time",
            qint64(opus.size()), perSecond, firstAfterUpMs, firstAfterBothMs, earliestUs / 1000,
            latestUs / 1000);
    }

    // Takes one call through the states in which a digit must be refused: before it connects, with
    // an unknown character, on the receive-only end of a hold, and after closing. The order
    // matters, as each step builds on the state left by the one before.
    void dtmfRefusedWhereTonesCannotGo()
    {
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        QVERIFY(errorOf([&] {
            caller.pc->insertDtmf(QStringLiteral("1"));
        }).contains(QLatin1String("InvalidStateError")));
        connectCall(caller, callee);
        QVERIFY(errorOf([&] {
            caller.pc->insertDtmf(QStringLiteral("12x"));
        }).contains(QLatin1String("InvalidCharacterError")));
        // The caller's hold leaves the callee unable to send, and tones are sent media. The caller
        // still sends, so its own digit is accepted below.
        renegotiate(caller, callee, MediaDirection::SendOnly);
        QVERIFY(errorOf([&] {
            callee.pc->insertDtmf(QStringLiteral("1"));
        }).contains(QLatin1String("InvalidStateError")));
        QVERIFY(errorOf([&] { caller.pc->insertDtmf(QStringLiteral("1")); }).isEmpty());
        caller.pc->close();
        QVERIFY(errorOf([&] {
            caller.pc->insertDtmf(QStringLiteral("1"));
        }).contains(QLatin1String("InvalidStateError")));
    }

    void dtmfRefusedWhenTheFarEndHasNoTelephoneEvent()
    {
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        QString offer = await(caller.pc->createOffer());
        // Both strings must equal the offer's lines to the last character, CRLF included. Should
        // the wording change, nothing is removed and the check on the answer fails.
        offer.remove(QLatin1String("a=rtpmap:101 telephone-event/48000\r\n"));
        offer.remove(QLatin1String("a=fmtp:101 0-16\r\n"));
        const QString answer = await(callee.pc->createAnswer(offer));
        QVERIFY(!answer.contains(QLatin1String("telephone-event")));
        await(caller.pc->setRemoteDescription(answer));
        QTRY_VERIFY_WITH_TIMEOUT(caller.isConnected() && callee.isConnected(), 5000);
        // The callee learns from the offer that events are not supported, and the caller from the
        // answer, so both ends must refuse.
        for (CallEndpoint *e : { &caller, &callee })
            QVERIFY(errorOf([&] {
                e->pc->insertDtmf(QStringLiteral("5"));
            }).contains(QLatin1String("InvalidStateError")));
    }

    void statsUseW3cNames()
    {
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        connectCall(caller, callee);
        // Gives the first report of a type, or an empty map when there is none. Lookups in an
        // empty map just find nothing, so the polling below can ask before the reports exist.
        const auto find = [](const QList<QVariantMap> &reports, const QString &type) {
            for (const QVariantMap &r : reports) {
                if (r.value(QStringLiteral("type")) == type)
                    return r;
            }
            return QVariantMap();
        };
        QList<QVariantMap> stats;
        // The round-trip time needs the far end's first RTCP receiver report; webrtcbin
        // reports packetsLost once its jitter buffer has counted, and what it sent once its
        // session has reported on our source.
        const auto reported = [&] {
            // Each poll replaces `stats`, so what remains after the wait is the one snapshot that
            // met all three conditions, and the checks that follow read that snapshot.
            stats = await(caller.pc->getStats());
            return find(stats, QStringLiteral("remote-inbound-rtp")).contains(QStringLiteral("roundTripTime"))
                && find(stats, QStringLiteral("inbound-rtp")).contains(QStringLiteral("packetsLost"))
                && find(stats, QStringLiteral("outbound-rtp"))
                       .value(QStringLiteral("packetsSent"))
                       .toLongLong()
                > 0;
        };
        const auto shown = [&] {
            QStringList lines;
            for (const QVariantMap &r : stats) {
                // Takes inbound, outbound and remote-inbound reports alike, to show on a time-out
                // which value was still absent.
                if (r.value(QStringLiteral("type")).toString().endsWith(QLatin1String("-rtp")))
                    lines << QJsonDocument(QJsonObject::fromVariantMap(r)).toJson(QJsonDocument::Compact);
            }
            return lines.join(QLatin1Char('\n'));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(reported(), qPrintable(shown()), 20000);
        const QVariantMap inbound = find(stats, QStringLiteral("inbound-rtp"));
        QCOMPARE(inbound.value(QStringLiteral("kind")).toString(), QStringLiteral("audio"));
        QVERIFY(inbound.value(QStringLiteral("packetsReceived")).toLongLong() > 0);
        QVERIFY(inbound.value(QStringLiteral("bytesReceived")).toLongLong() > 0);
        QVERIFY(inbound.contains(QStringLiteral("packetsLost")));
        QVERIFY(inbound.value(QStringLiteral("jitter")).canConvert<double>());
        QVERIFY(inbound.value(QStringLiteral("jitter")).toDouble() < 1.0); // seconds, not milliseconds
        const QVariantMap outbound = find(stats, QStringLiteral("outbound-rtp"));
        QCOMPARE(outbound.value(QStringLiteral("kind")).toString(), QStringLiteral("audio"));
        QVERIFY(outbound.value(QStringLiteral("packetsSent")).toLongLong() > 0);
        const QVariantMap remoteInbound = find(stats, QStringLiteral("remote-inbound-rtp"));
        QCOMPARE(remoteInbound.value(QStringLiteral("kind")).toString(), QStringLiteral("audio"));
        QVERIFY(remoteInbound.value(QStringLiteral("roundTripTime")).toDouble() >= 0);
        QCOMPARE(find(stats, QStringLiteral("codec")).value(QStringLiteral("mimeType")).toString(),
            QStringLiteral("audio/opus"));
        // webrtcbin 1.22 names its own candidate "remote": the report must say local.
        const QVariantMap local = find(stats, QStringLiteral("local-candidate"));
        QVERIFY2(local.value(QStringLiteral("id")).toString().contains(QLatin1String("local")),
            qPrintable(local.value(QStringLiteral("id")).toString()));
        // The W3C names are in camel case, while webrtcbin's own fields are written with hyphens.
        // A hyphen in any key would mean that a field got through untranslated; types such as
        // "inbound-rtp" are values and not affected.
        for (const QVariantMap &r : stats) {
            for (auto it = r.cbegin(); it != r.cend(); ++it)
                QVERIFY2(!it.key().contains(QLatin1Char('-')), qPrintable(it.key()));
        }
    }

    void muteSilencesTheSignalButKeepsRtp()
    {
        CallEndpoint caller(callerHz, stunConfig());
        CallEndpoint callee(calleeHz, stunConfig());
        connectCall(caller, callee);
        // The tone must be heard first, or the silence expected after muting could be that of a
        // call whose audio had not begun.
        QTRY_VERIFY_WITH_TIMEOUT(hears(callee, callerHz), 5000);
        caller.pc->setMicrophoneMuted(true);
        QVERIFY(caller.pc->isMicrophoneMuted());
        // Measures the overall level instead of one tone, so that any other sound left in the
        // signal would be noticed too.
        QTRY_VERIFY_WITH_TIMEOUT(callee.heard(callerHz).rms < 0.005, 3000);
        QVERIFY(keepsReceiving(callee));
        QVERIFY(hears(caller, calleeHz)); // the other way is untouched
        caller.pc->setMicrophoneMuted(false);
        QTRY_VERIFY_WITH_TIMEOUT(hears(callee, callerHz), 3000);
    }

    void relayOnlyCallGoesThroughTurn()
    {
        // The TURN server after the STUN one in one entry, as services list them.
        const PeerConnectionConfig relay { .iceServers
            = { { { m_turn.stunUrl(), m_turn.turnUrl() }, m_turn.username(), m_turn.password() } },
            .iceTransportPolicy = IceTransportPolicy::Relay };
        CallEndpoint caller(callerHz, relay);
        CallEndpoint callee(calleeHz, relay);
        const QString offer = await(caller.pc->createOffer());
        QVERIFY2(offer.contains(QLatin1String("typ relay")), qPrintable(offer));
        // With the relay policy no host candidate may be offered; audio heard below has therefore
        // passed through the TURN server.
        QVERIFY(!offer.contains(QLatin1String("typ host")));
        const QString answer = await(callee.pc->createAnswer(offer));
        QVERIFY(answer.contains(QLatin1String("typ relay")));
        await(caller.pc->setRemoteDescription(answer));
        QTRY_VERIFY_WITH_TIMEOUT(caller.isConnected() && callee.isConnected(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(hears(caller, calleeHz) && hears(callee, callerHz), 5000);
    }

    // A rejected login yields no relay candidate, so gathering has nothing to finish on and must
    // stop at its time-out of 500 ms. createOffer then still returns a description instead of
    // throwing; the limit of 3000 ms leaves room for a slow machine.
    void wrongTurnPasswordEndsGatheringAtTheTimeOut()
    {
        const PeerConnectionConfig relay { .iceServers
            = { { { m_turn.turnUrl() }, m_turn.username(), QStringLiteral("wrong") } },
            .iceTransportPolicy = IceTransportPolicy::Relay,
            .iceGatheringTimeout = std::chrono::milliseconds(500) };
        CallEndpoint caller(callerHz, relay);
        QElapsedTimer clock;
        clock.start();
        const QString offer = await(caller.pc->createOffer());
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!offer.contains(QLatin1String("typ relay")));
    }

    void browserOfferIsAnswered()
    {
        QFile fixture(QFINDTESTDATA("fixtures/chromium_audio_offer.sdp"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QString offer = QString::fromUtf8(fixture.readAll());
        CallEndpoint callee(calleeHz, stunConfig());
        const QString answer = await(callee.pc->createAnswer(offer));
        QVERIFY2(answer.contains(QLatin1String("a=rtpmap:111 OPUS/48000/2"), Qt::CaseInsensitive),
            qPrintable(answer));
        // The answer takes the payload numbers from the offer, here 110 for the events, where the
        // engine's own offers use 101.
        QVERIFY(answer.contains(QLatin1String("a=rtpmap:110 telephone-event/48000")));
        QVERIFY(!answer.contains(QLatin1String("telephone-event/8000")));
        QVERIFY(answer.contains(QLatin1String("a=mid:0")));
        QVERIFY(answer.contains(QLatin1String("a=fingerprint:sha-256")));
        // The answering end takes the active part, which means it starts the DTLS handshake.
        QVERIFY(answer.contains(QLatin1String("a=setup:active")));
        QVERIFY(answer.contains(QLatin1String("a=sendrecv")));
        QVERIFY(answer.contains(QLatin1String("a=candidate:")));
        QVERIFY(callee.errors.isEmpty());
    }

    void offerWithoutOpusIsRefused()
    {
        CallEndpoint callee(calleeHz, stunConfig());
        QFile fixture(QFINDTESTDATA("fixtures/chromium_audio_offer.sdp"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QString offer = QString::fromUtf8(fixture.readAll());
        // Swaps only the codec name and clock and leaves the rest of the offer alone, so the
        // refusal can be put down to the missing Opus. The search is case-sensitive and needs the
        // fixture's lower-case spelling.
        offer.replace(QLatin1String("opus/48000/2"), QLatin1String("G722/8000"));
        const QString error = errorOf([&] { await(callee.pc->createAnswer(offer)); });
        QVERIFY2(error.contains(QLatin1String("NotSupportedError")), qPrintable(error));
    }

    void closingReleasesEverything()
    {
        // A close while the offer waits for its candidates fails the offer instead of hanging it.
        {
            CallEndpoint caller(callerHz, stunConfig());
            // The task is kept without awaiting it, so that close() comes while the offer is still
            // under way; awaiting it afterwards brings out the failure.
            auto pending = caller.pc->createOffer();
            caller.pc->close();
            const QString error = errorOf([&] { await(std::move(pending)); });
            QVERIFY2(error.contains(QLatin1String("InvalidStateError")), qPrintable(error));
            QCOMPARE(caller.pc->connectionState(), PeerConnectionState::Closed);
        }
        // Waits for the count to fall instead of checking it once, as pipelines may end some time
        // after their endpoint. Starting from zero also keeps this first part out of the thread
        // counts below.
        QTRY_COMPARE_WITH_TIMEOUT(olvex::webrtc::livePipelineCount(), 0, 5000);

        // Linux keeps one directory per thread of the process here, so the number of entries is
        // the number of threads.
        const auto threads = [] {
            return QDir(QStringLiteral("/proc/self/task"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .size();
        };
        // Both endpoints are destroyed when the lambda returns; hearing the tone first makes sure
        // that a complete call was up.
        const auto oneCall = [this] {
            CallEndpoint caller(callerHz, stunConfig());
            CallEndpoint callee(calleeHz, stunConfig());
            connectCall(caller, callee);
            QTRY_VERIFY_WITH_TIMEOUT(hears(caller, calleeHz), 5000);
        };
        oneCall();
        QTRY_COMPARE_WITH_TIMEOUT(olvex::webrtc::livePipelineCount(), 0, 5000);
        // The baseline is taken after one full call, so threads that libraries start once and then
        // keep are already in it.
        const qsizetype afterOne = threads();
        for (int i = 0; i < 3; ++i)
            oneCall();
        QTRY_COMPARE_WITH_TIMEOUT(olvex::webrtc::livePipelineCount(), 0, 5000);
        // One thread left behind by each call would end at three above the baseline. Threads may
        // take a while to finish, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(threads() <= afterOne, 10000);
    }
};

// Supplies a main() with a QCoreApplication, whose event loop the waits need, and no GUI. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestWebRtcCall)
#include "tst_webrtc_call.moc"
