/*
 * Checks the audio settings notifier against a running PulseAudio server instead of mocks. What
 * the notifier claims (devices, microphone level, running tests) is compared with what the pactl
 * command reports from outside, above all the number of open recording and playback streams.
 * Module and registry are set up once, while each case gets a new provider container, and
 * cleanup() waits until its captures are gone. Cases get the notifier through notifier(), which
 * returns only after the device list has loaded and the silent source is selected.
 */
#include "core/platform/platform.h"
#include "core/state/provider_container.h"
#include "features/settings/presentation/providers/audio_devices_notifier.h"

#include <olvex/webrtc/gst_webrtc_media.h>
#include <qt_audio_player.h>

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace olvex;

namespace {

// An empty answer stands for a timeout, a failing exit code and a command that printed nothing
// alike, so callers can only tell that there is no result. The trimming drops the final newline,
// which lets streams() count lines and loadSine() return a bare module number.
QString pactl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// Streams of the sound server: recordings ("source-outputs") or playbacks ("sink-inputs").
int streams(const char *kind)
{
    const QString list
        = pactl({ QStringLiteral("list"), QStringLiteral("short"), QString::fromLatin1(kind) });
    // Splitting an empty string gives one empty item, so no streams would count as 1 without this
    // test. Two lines with one newline between them give 2. A failed pactl call counts as 0 too.
    return list.isEmpty() ? 0 : int(list.split(QLatin1Char('\n')).size());
}

// Answers the module's index as printed by pactl, which is what unload-module needs later; empty
// when loading failed.
QString loadSine(const QString &name)
{
    return pactl({ "load-module", "module-sine-source", "source_name=" + name, "frequency=440" });
}

} // namespace

// The audio page's devices and checks against the private PulseAudio of the test run: a null
// source (silence), sine sources loaded here, and the null sink.
class TestAudioDevices : public QObject {
    Q_OBJECT

    platform::PluginRegistry m_registry;
    std::unique_ptr<ProviderContainer> m_container;
    QString m_sineModule;

    AudioDevicesNotifier &notifier()
    {
        AudioDevicesNotifier &n = m_container->read(audioDevicesProvider);
        // Waiting runs the event loop, which the load needs to make progress. A failure ends the
        // whole program through qFatal, because QVERIFY returns without a value and cannot be used
        // in a function that returns a reference.
        if (!QTest::qWaitFor([&] { return !n.state().inputDevices.isEmpty() && !n.isLoading(); }, 5000))
            qFatal("the devices did not load");
        // The first listed input may be the sine source, whose first block comes only after its
        // 2 s latency: a test that does not ask for sound starts on the null one, as quick as a
        // real microphone.
        n.setInputDevice(inputNamed(n, QStringLiteral("source.null")));
        return n;
    }
    // Takes the first id that contains `part`, so "null" is enough to find "source.null". Empty
    // when no device matches.
    QString inputNamed(AudioDevicesNotifier &n, const QString &part)
    {
        for (const auto &d : n.state().inputDevices) {
            if (d.deviceId.contains(part))
                return d.deviceId;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!pactl({ "info" }).isEmpty(), "no PulseAudio: run under scripts/test (a private one)");
        m_sineModule = loadSine(QStringLiteral("olvex_test_sine"));
        QVERIFY(!m_sineModule.isEmpty());
        m_registry.registerPlugin<platform::WebRtcMedia>(webrtc::createGstWebRtcMedia());
        m_registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        // Has to happen before init() builds the first container, whose providers look their
        // plug-ins up here.
        Platform::setRegistry(&m_registry);
    }
    void cleanupTestCase() { pactl({ "unload-module", m_sineModule }); }
    void init()
    {
        m_container = std::make_unique<ProviderContainer>();
        ProviderContainer::setCurrent(m_container.get());
    }
    void cleanup()
    {
        // Dropping the container must end any capture still open. The server notices a little
        // later, hence the polling; cases that count streams rely on starting from zero.
        m_container.reset();
        QTRY_COMPARE_WITH_TIMEOUT(streams("source-outputs"), 0, 3000);
    }

    void micLevelIsMeasuredFromTheCapture_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("sound");
        QTest::newRow("sine") << "olvex_test_sine" << true;
        QTest::newRow("silent") << "null" << false;
    }
    void micLevelIsMeasuredFromTheCapture()
    {
        QFETCH(QString, source);
        QFETCH(bool, sound);
        AudioDevicesNotifier &n = notifier();
        const QString id = inputNamed(n, source);
        QVERIFY2(!id.isEmpty(), qPrintable(source));
        n.setInputDevice(id);
        n.startMicTest();
        // Opening runs in the background, and the limit leaves room for the sine source's 2 s
        // latency.
        QTRY_VERIFY_WITH_TIMEOUT(n.isTestingMic(), 5000);
        if (sound) {
            QTRY_VERIFY_WITH_TIMEOUT(n.micLevel() > 0.1, 3000);
        } else {
            // Silence gives no event to wait for, so the level gets 600 ms in which it could move.
            // Comparing doubles with 0.0 passes for zero alone, so even slight noise would fail.
            QTest::qWait(600);
            QCOMPARE(n.micLevel(), 0.0);
        }
        n.stopMicTest();
        // Read without running the event loop in between: stopping resets the level at once, while
        // the stream itself may take a moment to vanish.
        QCOMPARE(n.micLevel(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(streams("source-outputs"), 0, 3000);
    }

    void levelBands_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("heard");
        QTest::addColumn<bool>("loud");
        // Both limits are exclusive: 0.1 is not yet heard and 0.8 is not yet loud, while 0.4 lies
        // between them and 0.95 passes both.
        QTest::newRow("silence") << 0.0 << false << false;
        QTest::newRow("at the floor") << 0.1 << false << false;
        QTest::newRow("speech") << 0.4 << true << false;
        QTest::newRow("at the ceiling") << 0.8 << true << false;
        QTest::newRow("shouting") << 0.95 << true << true;
    }
    void levelBands()
    {
        QFETCH(double, level);
        QFETCH(bool, heard);
        QFETCH(bool, loud);
        QCOMPARE(AudioDevicesNotifier::isHeard(level), heard);
        QCOMPARE(AudioDevicesNotifier::isLoud(level), loud);
    }

    // Every load opens the default microphone once and closes it again before listing.
    void aLoadProbesTheMicrophoneOnceAndReleasesIt()
    {
        // The first load is over when notifier() returns, so the subscription below sees the
        // events of refresh() only.
        AudioDevicesNotifier &n = notifier();
        QProcess events;
        events.start(QStringLiteral("pactl"), { QStringLiteral("subscribe") });
        QVERIFY(events.waitForStarted(3000));
        auto stop = qScopeGuard([&] {
            events.kill();
            events.waitForFinished(3000);
        });
        QTest::qWait(300); // subscribed before the load starts
        n.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!n.isLoading(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(streams("source-outputs"), 0, 3000);
        QString seen;
        // Each read empties the pipe, so the output is collected in `seen` across the polls. The
        // removal is awaited because it follows the creation, which then needs no wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT((seen += QString::fromLatin1(events.readAllStandardOutput()))
                                     .contains(QStringLiteral("'remove' on source-output")),
            3000);
        QVERIFY(seen.contains(QStringLiteral("'new' on source-output")));
        QVERIFY(!n.isTestingMic());
    }

    void secondStartWhileOpeningOpensNoSecondCapture()
    {
        AudioDevicesNotifier &n = notifier();
        n.startMicTest();
        // No events are handled between the two calls, so the second one meets a capture that is
        // still being opened.
        n.startMicTest();
        QTRY_VERIFY_WITH_TIMEOUT(n.isTestingMic(), 5000);
        // Gives a second stream time to appear before the count.
        QTest::qWait(300);
        QCOMPARE(streams("source-outputs"), 1);
    }

    void lostDeviceFallsBackToTheFirst()
    {
        const QString module = loadSine(QStringLiteral("olvex_going_away"));
        QVERIFY(!module.isEmpty());
        // Unloads the module if a check fails early. Once it is unloaded by hand the guard is
        // dismissed, so the same index is not unloaded twice.
        auto unload = qScopeGuard([&] { pactl({ "unload-module", module }); });
        AudioDevicesNotifier &n = notifier();
        const QString going = inputNamed(n, QStringLiteral("olvex_going_away"));
        QVERIFY(!going.isEmpty());
        n.setInputDevice(going);
        pactl({ "unload-module", module });
        unload.dismiss();
        // The server unloads a module after answering the request.
        QTRY_VERIFY_WITH_TIMEOUT(!pactl({ "list", "short", "sources" }).contains("olvex_going_away"), 5000);
        n.refresh();
        // The old list still holds the device until the new one replaces it, so both conditions
        // are needed before the selection is read.
        QTRY_VERIFY_WITH_TIMEOUT(!n.isLoading() && inputNamed(n, "olvex_going_away").isEmpty(), 5000);
        QCOMPARE(n.selectedInputId(), n.state().inputDevices.constFirst().deviceId);
    }

    void checksStopWhenTheStateIsReset()
    {
        AudioDevicesNotifier &n = notifier();
        n.startMicTest();
        n.startSpeakerTest();
        QTRY_VERIFY_WITH_TIMEOUT(n.isTestingMic() && n.isTestingSpeakers(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(streams("sink-inputs"), 1, 5000);
        // The outcome is read from the sound server from here on and no longer from `n`, whose
        // state has just been thrown away.
        m_container->invalidate(audioDevicesProvider); // as sign-out does
        QTRY_COMPARE_WITH_TIMEOUT(streams("source-outputs"), 0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(streams("sink-inputs"), 0, 3000);
    }
};

QTEST_MAIN(TestAudioDevices)
#include "tst_audio_devices.moc"
