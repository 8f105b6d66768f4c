// A headset unplugged mid-call: the call's capture or playout device disappears from the sound
// server. The call goes on (on the fallback device) or ends with a report; it never crashes and
// never stays up in silence, sending or playing nothing.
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

QString pactl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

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
    QList<IceServerEntry> m_ice;

private slots:
    void initTestCase()
    {
        QVERIFY2(!pactl({ "info" }).isEmpty(), "no PulseAudio: run under scripts/test (a private one)");
        OLVEX_START_CALL_PEERS(m_peers);
        m_ice = { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
    }

    void callGoesOnOrEndsWithAReport_data()
    {
        QTest::addColumn<bool>("loseInput");
        QTest::addColumn<bool>("loseOutput");
        QTest::newRow("microphone lost") << true << false;
        QTest::newRow("speaker lost") << false << true;
        QTest::newRow("headset lost") << true << true;
    }
    void callGoesOnOrEndsWithAReport()
    {
        QFETCH(bool, loseInput);
        QFETCH(bool, loseOutput);
        ScenarioReport report(QStringLiteral("audio device lost, %1").arg(QTest::currentDataTag()));
        const QString micModule = pactl({ "load-module", "module-sine-source", "source_name=olvex_headset_mic", "frequency=440" });
        const QString speakerModule = pactl({ "load-module", "module-null-sink", "sink_name=olvex_headset" });
        QVERIFY(!micModule.isEmpty() && !speakerModule.isEmpty());
        auto unload = qScopeGuard([&] {
            pactl({ "unload-module", micModule });
            pactl({ "unload-module", speakerModule });
        });

        // Bob talks through the headset; Alice is a test phone sending a tone.
        auto media = webrtc::createGstWebRtcMedia({ .loopbackOnly = true });
        const QString mic = deviceIdNamed(*media, QStringLiteral("audioinput"), QStringLiteral("olvex_headset_mic"));
        const QString speaker = deviceIdNamed(*media, QStringLiteral("audiooutput"), QStringLiteral("olvex_headset"));
        QVERIFY2(!mic.isEmpty() && !speaker.isEmpty(), "the headset is not listed");
        media->setInputDevice(mic);
        media->setOutputDevice(speaker);
        SipService bob(media.get(), Phone::defaultOptions());
        QList<CallSession> bobUpdates;
        bob.onCallStateChanged = [&](const CallSession &s) { bobUpdates.append(s); };
        auto start = bob.initialize(m_ice,
            { .username = "bob", .password = test::KamailioServer::user("bob").password, .domain = test::KamailioServer::domain, .server = std::nullopt },
            m_peers.kamailio.webSocketUrl().toString());
        Phone alice(QStringLiteral("alice"), 660, m_ice);
        alice.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::user("alice").password, test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(bob.status() == SipConnectionStatus::Registered
                && alice.service->status() == SipConnectionStatus::Registered, 10000);

        auto call = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(bob.currentSession() && bob.currentSession()->status == CallStatus::Ringing, 10000);
        bob.answer(bob.currentSession()->id);
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active) && alice.hears(440), 10000);
        auto *bobConnection = bob.currentPeerConnection();
        QVERIFY(bobConnection);
        QTRY_VERIFY_WITH_TIMEOUT(webrtc::playoutReport(*bobConnection, 660).decodedBuffers > 0, 5000);

        if (loseInput)
            pactl({ "unload-module", micModule });
        if (loseOutput)
            pactl({ "unload-module", speakerModule });
        report.faultEnded();
        QTRY_VERIFY_WITH_TIMEOUT(!pactl({ "list", "short", "modules" })
                                      .contains(loseInput ? "source_name=olvex_headset_mic" : "sink_name=olvex_headset"),
            5000);

        // Whichever way it goes, within two seconds it is settled.
        QTest::qWait(2000);
        const bool ended = alice.lastIs(CallStatus::Ended);
        if (ended) {
            QVERIFY(!bobUpdates.isEmpty() && bobUpdates.last().status == CallStatus::Ended);
        } else {
            // Still up: Alice keeps receiving Bob, Bob keeps playing Alice.
            QVERIFY(bob.currentSession() && bob.currentSession()->status == CallStatus::Active);
            const qint64 received = alice.packetsReceived();
            const qint64 played = webrtc::playoutReport(*bob.currentPeerConnection(), 660).decodedBuffers;
            QTest::qWait(1000);
            // Known fault: the media stops with either device and nothing takes over.
            QEXPECT_FAIL("", "the call goes silent when one of its audio devices goes away", Abort);
            QVERIFY2(alice.packetsReceived() > received + 20, "Bob sends nothing any more");
            QVERIFY2(webrtc::playoutReport(*bob.currentPeerConnection(), 660).decodedBuffers > played + 20,
                "Bob plays nothing any more");
            bob.hangupCurrentCall(486);
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
        }
        report.recovered();
        qInfo("the call %s", ended ? "ended" : "went on");
        auto stop = bob.disconnect();
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestAudioDeviceLost)
#include "tst_audio_device_lost.moc"
