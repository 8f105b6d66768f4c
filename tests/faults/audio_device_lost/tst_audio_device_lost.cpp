// A headset unplugged mid-call: the call's capture or playout device disappears from the sound
// server. The call goes on, its streams moved to the fallback devices, sending and playing as
// before; it never stays up in silence.
#include "phone.h"

#include <olvex/test/call_peers.h>
#include <olvex/test/scenario_report.h>

#include <olvex/webrtc/gst_webrtc_media.h>

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

using namespace olvex;
using namespace olvex::testing;

namespace {

// Runs the pactl tool to its end and returns its trimmed output. A tool that can't be started,
// takes longer than 5 seconds or exits non-zero gives an empty string, so callers take empty to
// mean failure. For load-module the output is the new module's index, which unload-module later
// needs.
QString pactl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// The sound-server device index each of our streams is on: "source-outputs" for capture,
// "sink-inputs" for playout. The test process opens no other stream of the sound server.
QStringList streamDevices(const QString &streams)
{
    QStringList devices;
    const QStringList lines = pactl({ "list", "short", streams }).split('\n', Qt::SkipEmptyParts);
    // The short listing is tab-separated, with the stream's own index in field 0 and its device's
    // index in field 1: a line starting "12", tab, "3" yields "3".
    for (const QString &line : lines)
        devices.append(line.section('\t', 1, 1));
    return devices;
}

// Looks a device up by name, giving an index comparable with those from streamDevices(). In device
// listings the index is field 0 and the name field 1. The match is exact, so "olvex_headset"
// doesn't pick up a longer name that begins with it; an absent device gives an empty string.
QString deviceIndex(const QString &devices, const QString &name)
{
    const QStringList lines = pactl({ "list", "short", devices }).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.section('\t', 1, 1) == name)
            return line.section('\t', 0, 0);
    }
    return {};
}

// Finds the media layer's own id for a device, which is what setInputDevice() and
// setOutputDevice() are given. The part may occur anywhere in the id or label and the first match
// wins, so the kind matters: "olvex_headset" is also contained in "olvex_headset_mic", and only
// the kind keeps the two apart.
QString deviceIdNamed(platform::WebRtcMedia &media, const QString &kind, const QString &part)
{
    auto devices = media.enumerateDevices();
    const QList<platform::MediaDeviceInfo> list = QCoro::waitFor(devices);
    for (const auto &d : list) {
        if (d.kind == kind && (d.deviceId.contains(part) || d.label.contains(part)))
            return d.deviceId;
    }
    return {};
}

} // namespace

class TestAudioDeviceLost : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;
    // Filled once the peers have started, from their STUN URL, and shared by both phones.
    QList<IceServerEntry> m_ice;

private slots:
    void initTestCase()
    {
        QVERIFY2(!pactl({ "info" }).isEmpty(), "no PulseAudio: run under scripts/test (a private one)");
        OLVEX_START_CALL_PEERS(m_peers);
        m_ice = { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
    }

    // Each row says which half of the headset disappears; the other half stays loaded and its
    // stream is still checked.
    void callGoesOnOnTheFallbackDevice_data()
    {
        QTest::addColumn<bool>("loseInput");
        QTest::addColumn<bool>("loseOutput");
        QTest::newRow("microphone lost") << true << false;
        QTest::newRow("speaker lost") << false << true;
        QTest::newRow("headset lost") << true << true;
    }
    void callGoesOnOnTheFallbackDevice()
    {
        QFETCH(bool, loseInput);
        QFETCH(bool, loseOutput);
        ScenarioReport report(QStringLiteral("audio device lost, %1").arg(QTest::currentDataTag()));
        // A null source, not a sine one: the sine source delivers in bursts of a second, which
        // starves the call's capture whatever the call does.
        const QString micModule
            = pactl({ "load-module", "module-null-source", "source_name=olvex_headset_mic" });
        const QString speakerModule = pactl({ "load-module", "module-null-sink", "sink_name=olvex_headset" });
        QVERIFY(!micModule.isEmpty() && !speakerModule.isEmpty());
        // Runs on early returns from failed checks too, and after the phones and media declared
        // below it are destroyed. For a module the test has already unloaded, the repeated call's
        // result is ignored.
        auto unload = qScopeGuard([&] {
            pactl({ "unload-module", micModule });
            pactl({ "unload-module", speakerModule });
        });
        // Both indexes are read while the devices exist; once a module is unloaded its name can no
        // longer be looked up.
        const QString headsetMic
            = deviceIndex(QStringLiteral("sources"), QStringLiteral("olvex_headset_mic"));
        const QString headsetSpeaker = deviceIndex(QStringLiteral("sinks"), QStringLiteral("olvex_headset"));

        // Bob talks through the headset; Alice is a test phone sending a tone.
        auto media = webrtc::createGstWebRtcMedia({ .loopbackOnly = true });
        const QString mic
            = deviceIdNamed(*media, QStringLiteral("audioinput"), QStringLiteral("olvex_headset_mic"));
        const QString speaker
            = deviceIdNamed(*media, QStringLiteral("audiooutput"), QStringLiteral("olvex_headset"));
        QVERIFY2(!mic.isEmpty() && !speaker.isEmpty(), "the headset is not listed");
        media->setInputDevice(mic);
        media->setOutputDevice(speaker);
        // Bob works through a raw pointer to the media object, which is declared earlier and
        // therefore outlives him.
        SipService bob(media.get(), Phone::defaultOptions());
        auto start = bob.initialize(m_ice,
            { .username = "bob",
                .password = test::KamailioServer::user("bob").password,
                .domain = test::KamailioServer::domain,
                .server = std::nullopt },
            m_peers.kamailio.webSocketUrl().toString());
        Phone alice(QStringLiteral("alice"), 660, m_ice);
        alice.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::user("alice").password,
            test::KamailioServer::domain);
        // Neither registration is waited for where it starts; this poll keeps the event loop
        // running until both are done.
        QTRY_VERIFY_WITH_TIMEOUT(bob.status() == SipConnectionStatus::Registered
                && alice.service->status() == SipConnectionStatus::Registered,
            10000);

        auto call = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(
            bob.currentSession() && bob.currentSession()->status == CallStatus::Ringing, 10000);
        bob.answer(bob.currentSession()->id);
        // More than 20 packets at Alice show that Bob's capture was really sending before the
        // fault.
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active) && alice.packetsReceived() > 20, 10000);
        auto *bobConnection = bob.currentPeerConnection();
        QVERIFY(bobConnection);
        QTRY_VERIFY_WITH_TIMEOUT(webrtc::playoutReport(*bobConnection, 660).decodedBuffers > 0, 5000);
        // The starting point: exactly one capture and one playout stream, both on the headset.
        // Without it, a stream that was never there would later pass as moved.
        QCOMPARE(streamDevices(QStringLiteral("source-outputs")), QStringList { headsetMic });
        QTRY_COMPARE_WITH_TIMEOUT(
            streamDevices(QStringLiteral("sink-inputs")), QStringList { headsetSpeaker }, 5000);

        if (loseInput)
            pactl({ "unload-module", micModule });
        if (loseOutput)
            pactl({ "unload-module", speakerModule });
        report.faultEnded();

        // Both streams are on a device that is still there, and audio flows both ways again.
        const auto movedOn = [](const QString &streams, const QString &lost) {
            const QStringList devices = streamDevices(streams);
            return devices.size() == 1 && devices.first() != lost;
        };
        QTRY_VERIFY_WITH_TIMEOUT(movedOn(QStringLiteral("source-outputs"), loseInput ? headsetMic : QString())
                && movedOn(QStringLiteral("sink-inputs"), loseOutput ? headsetSpeaker : QString()),
            2000);
        // Counted from after the move, so audio from before the loss can't satisfy the checks:
        // with 150 packets received here, Alice must reach 171 within 2 seconds.
        const qint64 received = alice.packetsReceived();
        const qint64 played = webrtc::playoutReport(*bobConnection, 660).decodedBuffers;
        QTRY_VERIFY2_WITH_TIMEOUT(
            alice.packetsReceived() > received + 20, "Bob sends nothing any more", 2000);
        QTRY_VERIFY2_WITH_TIMEOUT(webrtc::playoutReport(*bobConnection, 660).decodedBuffers > played + 20,
            "Bob plays nothing any more", 2000);
        report.recovered();
        QVERIFY(bob.currentSession() && bob.currentSession()->status == CallStatus::Active);
        QVERIFY(alice.lastIs(CallStatus::Active));

        bob.hangupCurrentCall(486);
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
        auto stop = bob.disconnect();
        // Reached only if no check returned early, so a failed run is never reported as survived.
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestAudioDeviceLost)
#include "tst_audio_device_lost.moc"
