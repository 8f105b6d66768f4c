/*
 * Checks a GStreamer-backed WebRtcMedia against a running PulseAudio server: device listing,
 * capture, an offer made with chosen devices, and the speakerphone flag. One media object and one
 * device list, both made in initTestCase(), serve all the tests, so a setting made in one test is
 * still there in the next. Asynchronous calls go through await(), and a failed one surfaces as an
 * exception.
 */
#include <olvex/test/settle.h>

#include <olvex/platform/webrtc_media.h>
#include <olvex/webrtc/gst_webrtc_media.h>

#include <QProcess>
#include <QSet>
#include <QTest>

#include <qcoro/qcorotask.h>

using olvex::testing::await;

using namespace olvex::platform;

namespace {

// False also when pactl is not installed or gives no answer within 3 s, since waitForFinished()
// fails in both cases.
bool pulseAudioReachable()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), { QStringLiteral("info") });
    return pactl.waitForFinished(3000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

// An empty result means that f threw nothing; an exception not derived from std::exception passes
// through to the caller.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QList<MediaDeviceInfo> ofKind(const QList<MediaDeviceInfo> &devices, const QString &kind)
{
    QList<MediaDeviceInfo> found;
    for (const MediaDeviceInfo &d : devices) {
        if (d.kind == kind)
            found.append(d);
    }
    return found;
}

} // namespace

// Runs against the private PulseAudio of the test run (a null sink and a null source).
class TestWebRtcDevices : public QObject {
    Q_OBJECT

    std::shared_ptr<WebRtcMedia> m_media;
    QList<MediaDeviceInfo> m_devices;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class, so none of them runs with
        // m_media still null.
        if (!pulseAudioReachable())
            QSKIP("no PulseAudio server is reachable (scripts/test starts a private one)");
        m_media = olvex::webrtc::createGstWebRtcMedia();
        m_devices = await(m_media->enumerateDevices());
    }

    void listsInputsAndOutputsWithStableIds()
    {
        const auto inputs = ofKind(m_devices, QStringLiteral("audioinput"));
        const auto outputs = ofKind(m_devices, QStringLiteral("audiooutput"));
        QVERIFY(!inputs.isEmpty());
        QVERIFY(!outputs.isEmpty());
        // The sums match only if no device has a third kind.
        QCOMPARE(inputs.size() + outputs.size(), m_devices.size());
        QSet<QString> ids;
        for (const MediaDeviceInfo &d : m_devices) {
            QVERIFY(!d.deviceId.isEmpty());
            // The kind is part of the key: an input and an output may share an id, but two inputs
            // with the same id leave the set one short.
            ids.insert(d.kind + d.deviceId);
        }
        QCOMPARE(ids.size(), m_devices.size());
        // The monitor of an output is not a microphone.
        for (const MediaDeviceInfo &d : inputs)
            QVERIFY2(!d.deviceId.endsWith(QLatin1String(".monitor")), qPrintable(d.deviceId));
        // List equality includes the order, so a second enumeration has to return the same devices
        // in the same sequence.
        QCOMPARE(await(m_media->enumerateDevices()), m_devices);
    }

    void capturesTheChosenInput()
    {
        const auto inputs = ofKind(m_devices, QStringLiteral("audioinput"));
        QVERIFY(!inputs.isEmpty());
        auto stream = await(m_media->getUserMedia(inputs.first().deviceId));
        QVERIFY(stream);
        QVERIFY(!stream->id().isEmpty());
        stream->stop();
        // A repeated stop() must do no harm. The count is read while the stream is still held and
        // before the event loop turns again, so stop() itself has to take the pipeline down.
        stream->stop();
        QCOMPARE(olvex::webrtc::livePipelineCount(), 0);
    }

    void unknownInputIsNotReadable()
    {
        const QString error
            = errorOf([&] { await(m_media->getUserMedia(QStringLiteral("no-such-source"))); });
        QVERIFY2(error.contains(QLatin1String("NotReadableError")), qPrintable(error));
        // The failed open must not leave its half-built pipeline behind.
        QCOMPARE(olvex::webrtc::livePipelineCount(), 0);
    }

    void callUsesTheChosenDevices()
    {
        const auto inputs = ofKind(m_devices, QStringLiteral("audioinput"));
        const auto outputs = ofKind(m_devices, QStringLiteral("audiooutput"));
        m_media->setInputDevice(inputs.first().deviceId);
        m_media->setOutputDevice(outputs.first().deviceId);
        QCOMPARE(m_media->inputDevice(), inputs.first().deviceId);
        auto pc = m_media->createPeerConnection(
            { .iceServers = { { { QStringLiteral("stun:127.0.0.1:9") }, {}, {} } },
                .iceGatheringTimeout = std::chrono::milliseconds(100) });
        QStringList errors;
        pc->setEvents({ .mediaError = [&](const QString &m) { errors.append(m); } });
        const QString offer = await(pc->createOffer());
        QVERIFY(offer.contains(QLatin1String("m=audio")));
        // Keeps the event loop turning after the offer, so that a media error reported late still
        // reaches the list.
        QTest::qWait(300);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        pc->close();
    }

    void speakerphoneFlagIsKept()
    {
        QVERIFY(!m_media->isSpeakerphoneOn());
        m_media->setSpeakerphoneOn(true);
        QVERIFY(m_media->isSpeakerphoneOn());
        m_media->setSpeakerphoneOn(false);
        QVERIFY(!m_media->isSpeakerphoneOn());
    }
};

QTEST_GUILESS_MAIN(TestWebRtcDevices)
#include "tst_webrtc_devices.moc"
