// Sign-in benchmark: the first sign-in of a process in a real X window (an Xvfb of its own), from
// the click on "Sign in" against the stand-in, with the real engine registering on a test
// Kamailio: when the button's busy state is on screen, when the telephony configuration request
// reaches the stand-in, when the REGISTER is answered 200, when the dial card is on screen, when the
// ring tone's output is ready and how long the UI thread spent preparing it, and the longest the
// UI thread's event loop stood still meanwhile. As in the application, the media stack loads on a
// pool thread once the form is on screen.
// Each sample is a process of its own (this program, run with "--sample"), followed by one of a
// plain Qt Quick window with a busy indicator in the same display for as long ("--plain"): how
// long a window that does nothing stalls on this machine at that moment. The medians are printed
// beside their targets. Only a freeze fails it: on a quiet machine, the longest stall above the
// 50 ms target; on any, its UI-thread CPU above the target. On a machine loaded by builds the stall
// grows with the load (41-183 ms) while a plain window's stays at 7-29 ms: it is then printed only.
#include "shell_fixture.h"

#include <olvex/test/bench_samples.h>
#include <olvex/test/frame_clock.h>
#include <olvex/test/service_thread.h>
#include <olvex/test/settle.h>
#include <olvex/test/stall_watchdog.h>
#include <olvex/test/x_display.h>

#include "core/network/api_endpoints.h"

#include <olvex/webrtc/gst_webrtc_media.h>
#include <playback_backend_load.h>
#include <qt_audio_player.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>

using namespace olvex;
using namespace olvex::testing;

namespace {

constexpr int samples = 5;
constexpr double freezeTargetMs = 50;
constexpr double quietLoadPerCore = 0.5;

// When the ring tone's output was prepared, and the UI-thread time that took.
struct Preparation {
    double uiMs = -1;
    std::chrono::steady_clock::time_point at;
};

// The real playback, with its prepare() timed.
class TimedPlayback : public platform::AudioPlayback {
public:
    TimedPlayback(std::unique_ptr<platform::AudioPlayback> real, Preparation &prepared)
        : m_real(std::move(real))
        , m_prepared(prepared)
    {
        connect(m_real.get(), &AudioPlayback::stateChanged, this, &AudioPlayback::stateChanged);
        connect(m_real.get(), &AudioPlayback::positionChanged, this, &AudioPlayback::positionChanged);
        connect(m_real.get(), &AudioPlayback::durationChanged, this, &AudioPlayback::durationChanged);
        connect(m_real.get(), &AudioPlayback::errorOccurred, this, &AudioPlayback::errorOccurred);
    }
    void prepare() override
    {
        QElapsedTimer clock;
        clock.start();
        m_real->prepare();
        m_prepared.uiMs = double(clock.nsecsElapsed()) / 1e6;
        m_prepared.at = std::chrono::steady_clock::now();
    }
    QCoro::Task<void> setAsset(QString assetPath) override { return m_real->setAsset(std::move(assetPath)); }
    QCoro::Task<void> setBytes(QByteArray data, QString mimeType) override
    {
        return m_real->setBytes(std::move(data), std::move(mimeType));
    }
    void setLooping(bool on) override { m_real->setLooping(on); }
    void setSpeed(double speed) override { m_real->setSpeed(speed); }
    void setVolume(double volume) override { m_real->setVolume(volume); }
    void setOutputDevice(const QString &deviceId) override { m_real->setOutputDevice(deviceId); }
    void play() override { m_real->play(); }
    void pause() override { m_real->pause(); }
    void stop() override { m_real->stop(); }
    void seek(qint64 positionMs) override { m_real->seek(positionMs); }
    qint64 positionMs() const override { return m_real->positionMs(); }
    qint64 durationMs() const override { return m_real->durationMs(); }
    State state() const override { return m_real->state(); }

private:
    std::unique_ptr<platform::AudioPlayback> m_real;
    Preparation &m_prepared;
};

class TimedPlayer : public platform::AudioPlayer {
public:
    explicit TimedPlayer(Preparation &prepared)
        : m_prepared(prepared)
    {
    }
    std::unique_ptr<platform::AudioPlayback> createPlayback() override
    {
        return std::make_unique<TimedPlayback>(m_real.createPlayback(), m_prepared);
    }

private:
    plugins::QtAudioPlayer m_real;
    Preparation &m_prepared;
};

struct Figures {
    double busyMs = -1;
    double configRequestMs = -1;
    double registeredMs = -1;
    double dialCardMs = -1;
    double longestStallMs = -1;
    double longestStallCpuMs = -1;
    Preparation ringtone;
    double uiCpuMs = -1; // from the click until signed in and registered
};

double uiThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

int sample()
{
    test::CallPeers peers;
    const QString error = peers.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "test peers did not start: %s\n", qPrintable(error));
        return 1;
    }
    Figures figures;
    SignedInEngine fixture(peers.kamailio, peers.stunUrl());
    fixture.registry.registerPlugin<platform::AudioPlayer>(std::make_shared<TimedPlayer>(figures.ringtone));
    fixture.keychain->items.clear(); // signed out: the form shows
    Desktop desktop(fixture);
    if (!desktop.waitFor(QStringLiteral("emailField"))
        || !desktop.type(QStringLiteral("emailField"), alexEmail)
        || !desktop.type(QStringLiteral("passwordField"), alexPassword)) {
        std::fprintf(stderr, "no sign-in form\n");
        return 1;
    }
    // What the media module's load entry does after the first frame.
    QThreadPool::globalInstance()->start([] {
        plugins::loadPlaybackBackend();
        webrtc::loadCallElements();
    });
    QTest::qWait(300); // the form's first frames
    auto service = std::make_unique<ServiceThread>(fixture.server);
    if (!service->started()) {
        std::fprintf(stderr, "the stand-in did not listen again\n");
        return 1;
    }

    QElapsedTimer clock;
    FrameClock busy(
        desktop.window, clock, [&] { return desktop.find(QStringLiteral("buttonSpinner")) != nullptr; });
    FrameClock dialCard(desktop.window, clock, [&] {
        return desktop.find(QStringLiteral("dialerCard")) && desktop.find(QStringLiteral("callButton"));
    });
    QObject::connect(&fixture.sip(), &SipController::stateChanged, &fixture.sip(), [&] {
        if (figures.registeredMs < 0 && fixture.sip().state().status == SipConnectionStatus::Registered)
            figures.registeredMs = double(clock.nsecsElapsed()) / 1e6;
    });
    StallWatchdog watchdog;
    const double cpuAtClick = uiThreadCpuMs();
    clock.start();
    const auto clicked = std::chrono::steady_clock::now();
    if (!desktop.click(QStringLiteral("signInButton"))) {
        std::fprintf(stderr, "no sign-in button\n");
        return 1;
    }
    const bool done = waitInEventLoop(
        [&] { return dialCard.at() >= 0 && figures.registeredMs >= 0 && figures.ringtone.uiMs >= 0; },
        std::chrono::seconds(15));
    figures.uiCpuMs = uiThreadCpuMs() - cpuAtClick;
    watchdog.stop();
    if (!done) {
        std::fprintf(
            stderr, "not signed in and registered with the dial card drawn and the ring tone ready\n");
        return 1;
    }
    const double doneMs = double(clock.nsecsElapsed()) / 1e6;
    service.reset(); // its log is read once its thread has ended
    const QList<standin::Request> config = fixture.server.requests("GET", ApiEndpoints::telephonyConfig);
    if (!config.isEmpty())
        figures.configRequestMs
            = std::chrono::duration<double, std::milli>(config.first().receivedAt - clicked).count();
    figures.busyMs = busy.at();
    figures.dialCardMs = dialCard.at();
    const double ringtoneReadyMs
        = std::chrono::duration<double, std::milli>(figures.ringtone.at - clicked).count();
    std::printf("sample %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.2f %.1f %.1f\n", figures.busyMs,
        figures.configRequestMs, figures.registeredMs, figures.dialCardMs, watchdog.longestMs(),
        watchdog.longestCpuMs(), doneMs, figures.ringtone.uiMs, figures.uiCpuMs, ringtoneReadyMs);
    std::fprintf(stderr, "%s\n", qPrintable(watchdog.report()));
    return 0;
}

// A plain Qt Quick window of the same size with a running busy indicator, watched for `ms`.
int plainSample(int ms)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        Window {
            width: 1200
            height: 800
            visible: true
            BusyIndicator { anchors.centerIn: parent; running: true }
        })",
        QUrl());
    std::unique_ptr<QObject> window(component.create());
    if (!window || !QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(window.get()))) {
        std::fprintf(stderr, "no plain window: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QTest::qWait(300); // as the form's first frames
    StallWatchdog watchdog;
    QTest::qWait(ms);
    watchdog.stop();
    std::printf("plain %.1f\n", watchdog.longestMs());
    return 0;
}

// The last line of a child run with `arguments`, split, or none when it failed.
QList<QByteArray> runChild(const QString &program, const QString &display, const QStringList &arguments)
{
    const std::optional<QByteArray> output = runSample(program, display, 60000, arguments);
    return output ? output->trimmed().split('\n').last().split(' ') : QList<QByteArray>();
}

int run(const QString &program)
{
    XDisplay display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QList<double> busy, configRequest, registered, dialCard, prepared, ready, uiCpu, stall, stallCpu,
        plainStall, excess;
    const QString loadBefore = loadAverage();
    for (int i = 0; i < samples; ++i) {
        const QList<QByteArray> fields = runChild(program, display.name(), { QStringLiteral("--sample") });
        if (fields.size() != 11 || fields[0] != "sample") {
            std::fprintf(stderr, "sample %d failed\n", i + 1);
            return 1;
        }
        const QList<QByteArray> plain = runChild(program, display.name(),
            { QStringLiteral("--plain"), QString::number(qRound(fields[7].toDouble())) });
        if (plain.size() != 2 || plain[0] != "plain") {
            std::fprintf(stderr, "plain window %d failed\n", i + 1);
            return 1;
        }
        busy << fields[1].toDouble();
        configRequest << fields[2].toDouble();
        registered << fields[3].toDouble();
        dialCard << fields[4].toDouble();
        prepared << fields[8].toDouble();
        ready << fields[10].toDouble();
        uiCpu << fields[9].toDouble();
        stall << fields[5].toDouble();
        stallCpu << fields[6].toDouble();
        plainStall << plain[1].toDouble();
        excess << stall.last() - plainStall.last();
        std::printf(
            "sample %d: busy state %.0f ms, config request %.0f ms, REGISTER 200 %.0f ms, dial card %.0f "
            "ms, ring tone output at %.0f ms (%.1f ms), UI-thread CPU %.0f ms, longest stall %.0f ms "
            "(UI-thread CPU %.0f ms; plain window %.0f ms)\n",
            i + 1, busy.last(), configRequest.last(), registered.last(), dialCard.last(), ready.last(),
            prepared.last(), uiCpu.last(), stall.last(), stallCpu.last(), plainStall.last());
        std::fflush(stdout);
    }
    const QString loadAfter = loadAverage();
    std::printf(
        "sign-in (first of a process, real X window, medians of %d; load %s before, %s after, %d cores):\n",
        samples, qPrintable(loadBefore), qPrintable(loadAfter), QThread::idealThreadCount());
    // An answer that comes before the next frame leaves the busy state undrawn.
    QList<double> busyDrawn;
    std::copy_if(
        busy.cbegin(), busy.cend(), std::back_inserter(busyDrawn), [](double ms) { return ms >= 0; });
    if (busyDrawn.isEmpty())
        std::printf("  click -> busy state on screen: never drawn, signed in before the next frame (target "
                    "<= 50 ms)\n");
    else
        std::printf("  click -> busy state on screen %.0f ms, drawn in %lld of %d (target <= 50 ms)\n",
            median(busyDrawn), static_cast<long long>(busyDrawn.size()), samples);
    std::printf("  click -> telephony configuration request at the server %.0f ms\n", median(configRequest));
    std::printf("  click -> REGISTER 200 %.0f ms (target <= 150 ms)\n", median(registered));
    std::printf("  click -> dial card on screen %.0f ms (target <= 300 ms)\n", median(dialCard));
    std::printf(
        "  click -> ring tone output ready %.0f ms (once registered and the UI is idle; UI thread %.1f "
        "ms, part of the stalls below)\n",
        median(ready), median(prepared));
    std::printf("  click -> registered, drawn and ring tone ready: UI-thread CPU %.0f ms\n", median(uiCpu));
    const bool quiet
        = loadPerCore(loadBefore) < quietLoadPerCore && loadPerCore(loadAfter) < quietLoadPerCore;
    std::printf("  longest event-loop stall %.0f ms (target <= %.0f ms, %s; %s; a plain window's %.0f ms)\n",
        median(stall), freezeTargetMs, median(stall) <= freezeTargetMs ? "met" : "NOT MET",
        quiet ? "machine quiet: checked" : "machine busy: not checked", median(plainStall));
    std::printf("  longest stall beyond the plain window's %.0f ms (target <= %.0f ms, %s)\n", median(excess),
        freezeTargetMs, median(excess) <= freezeTargetMs ? "met" : "NOT MET");
    std::printf("  UI-thread CPU of the longest stall %.0f ms (target <= %.0f ms, checked)\n",
        median(stallCpu), freezeTargetMs);
    bool frozen = false;
    if (quiet && median(stall) > freezeTargetMs) {
        std::printf("FAIL: the window stood still for %.0f ms on a quiet machine\n", median(stall));
        frozen = true;
    }
    if (median(stallCpu) > freezeTargetMs) {
        std::printf(
            "FAIL: the UI thread worked %.0f ms without a turn of its event loop\n", median(stallCpu));
        frozen = true;
    }
    return frozen ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--sample") {
        QGuiApplication application(argc, argv);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return sample();
    }
    if (argc > 2 && QByteArray(argv[1]) == "--plain") {
        QGuiApplication application(argc, argv);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return plainSample(QByteArray(argv[2]).toInt());
    }
    QCoreApplication application(argc, argv);
    return run(QCoreApplication::applicationFilePath());
}
