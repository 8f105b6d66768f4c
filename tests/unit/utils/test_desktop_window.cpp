#include "core/platform/desktop_window.h"
#include "core/platform/platform.h"

#include <olvex/platform/next_emission.h>
#include <olvex/platform/window_manager.h>

#include <QCoroTask>
#include <QTest>

using namespace olvex;

namespace {

// Records the window manager's calls; the window becomes ready when the test says so.
class RecordingWindowManager : public QObject, public platform::WindowManager {
    Q_OBJECT
public:
    QCoro::Task<void> ensureInitialized() override
    {
        // Noted before the throw, so a failed initialisation still leaves "init" in the list.
        calls << "init";
        if (failInit)
            throw platform::PluginError("no window system");
        // Makes this function a coroutine: the exception is then kept in the task and rethrown
        // where it is awaited, not at the call.
        co_return;
    }
    QCoro::Task<void> waitUntilReadyToShow() override
    {
        calls << "wait";
        // The flag is tested first because an emission that came before the wait would be missed
        // and the coroutine would stay suspended.
        if (!ready)
            co_await platform::nextEmission(this, &RecordingWindowManager::becameReady);
        calls << "ready";
    }
    // State queries are not recorded, so the code under test may ask as often as it likes without
    // upsetting the expected lists.
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override
    {
        // A bool is formatted as a number, so leaving full screen reads "fullScreen 0".
        calls << QStringLiteral("fullScreen %1").arg(on);
        fullScreen = on;
    }
    bool isMaximized() const override { return maximized; }
    void unmaximize() override
    {
        calls << "unmaximize";
        maximized = false;
    }
    bool isMinimized() const override { return minimized; }
    void restore() override
    {
        calls << "restore";
        minimized = false;
    }
    void setSize(QSizeF size) override
    {
        // A whole double prints without decimals, giving "size 950x700". The entry precedes the
        // throw, so a refused resize is still seen.
        calls << QStringLiteral("size %1x%2").arg(size.width()).arg(size.height());
        if (failSize)
            throw platform::PluginError("resize refused");
    }
    void center() override { calls << "center"; }
    void setMinimumSize(QSizeF size) override
    {
        calls << QStringLiteral("minimum %1x%2").arg(size.width()).arg(size.height());
    }
    void show() override { calls << "show"; }
    void focus() override { calls << "focus"; }
    void requestAttention() override { calls << "attention"; }

    void makeReady()
    {
        // Set before the signal, so a wait that begins after this call passes straight through.
        ready = true;
        emit becameReady();
    }

    bool failInit = false, failSize = false, ready = false;
    bool fullScreen = false, maximized = false, minimized = false;
    QStringList calls;

signals:
    void becameReady();
};

// Common to all rows; "attention" is absent, so a requestAttention() call would fail the
// comparison.
const QStringList arrangeTail { "size 950x700", "center", "minimum 400x300", "show", "focus" };

} // namespace

class TestDesktopWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Platform::setRegistry(nullptr); }

    // Start-up awaits only the initialisation; the rest runs once the window is ready.
    void arrangesInOrderAfterStartUpHasMovedOn_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("minimized");
        // The calls expected between "ready" and the common tail: one for each state the window
        // has to leave.
        QTest::addColumn<QStringList>("leading");
        QTest::newRow("normal window") << false << false << false << QStringList();
        QTest::newRow("full screen") << true << false << false << QStringList { "fullScreen 0" };
        QTest::newRow("maximised and minimised")
            << false << true << true << QStringList { "unmaximize", "restore" };
        // Pins the order of leaving states: 3 opening entries, these 3 and the tail's 5 make a
        // list of 11.
        QTest::newRow("all three") << true << true << true
                                   << QStringList { "fullScreen 0", "unmaximize", "restore" };
    }
    void arrangesInOrderAfterStartUpHasMovedOn()
    {
        QFETCH(bool, fullScreen);
        QFETCH(bool, maximized);
        QFETCH(bool, minimized);
        QFETCH(QStringList, leading);
        auto wm = std::make_shared<RecordingWindowManager>();
        wm->fullScreen = fullScreen;
        wm->maximized = maximized;
        wm->minimized = minimized;
        platform::PluginRegistry registry;
        registry.registerPlugin<platform::WindowManager>(wm);
        Platform::setRegistry(&registry);

        QVERIFY(QCoro::waitFor(initializeDesktopWindow()));
        // Nothing may follow "wait" yet: arranging the window before it is ready would show up
        // here.
        QCOMPARE(wm->calls, (QStringList { "init", "wait" }));
        wm->makeReady();
        // Polled, since the resumed coroutine may need further turns of the event loop to get
        // through its steps.
        QTRY_COMPARE_WITH_TIMEOUT(
            wm->calls, QStringList({ "init", "wait", "ready" }) + leading + arrangeTail, 2000);
    }

    void failedInitialisationIsLoggedAndSkipsTheRest()
    {
        auto wm = std::make_shared<RecordingWindowManager>();
        wm->failInit = true;
        // With the window already ready, a sequence that wrongly carried on would not pause at the
        // wait and would add entries to the list.
        wm->ready = true;
        platform::PluginRegistry registry;
        registry.registerPlugin<platform::WindowManager>(wm);
        Platform::setRegistry(&registry);
        // Has to precede the call; the test also fails if this message is not logged.
        QTest::ignoreMessage(QtDebugMsg, "Window set-up skipped: no window system");
        QVERIFY(!QCoro::waitFor(initializeDesktopWindow()));
        QCOMPARE(wm->calls, QStringList { "init" });
    }

    void noWindowManagerIsASkippedSetUp()
    {
        platform::PluginRegistry registry;
        Platform::setRegistry(&registry);
        QTest::ignoreMessage(
            QtDebugMsg, "Window set-up skipped: window_manager: not available on this platform");
        QVERIFY(!QCoro::waitFor(initializeDesktopWindow()));
    }

    // A failing step ends the sequence with a warning, never as an exception in the event loop.
    void failingStepStopsTheSequenceWithAWarning()
    {
        auto wm = std::make_shared<RecordingWindowManager>();
        wm->failSize = true;
        platform::PluginRegistry registry;
        registry.registerPlugin<platform::WindowManager>(wm);
        Platform::setRegistry(&registry);
        // Still true: the result is settled before the resize is tried.
        QVERIFY(QCoro::waitFor(initializeDesktopWindow()));
        QTest::ignoreMessage(QtWarningMsg, "Window set-up failed: resize refused");
        wm->makeReady();
        // "size" is the last entry, so centring, showing and focusing were not attempted after the
        // refusal.
        QTRY_COMPARE_WITH_TIMEOUT(wm->calls, (QStringList { "init", "wait", "ready", "size 950x700" }), 2000);
    }
};

QTEST_GUILESS_MAIN(TestDesktopWindow)
#include "test_desktop_window.moc"
