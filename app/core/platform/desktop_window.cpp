/*
 * Prepares the window in two stages. The caller waits only for the window manager to initialise;
 * arrangeWindow() then runs on its own, so its failures are logged and do not change the answer.
 */
#include "desktop_window.h"

#include "platform.h"

#include <olvex/platform/window_manager.h>

#include <QDebug>

namespace olvex {

namespace {

QCoro::Task<void> arrangeWindow(platform::WindowManager &wm, std::function<QCoro::Task<void>()> beforeShow)
{
    co_await wm.waitUntilReadyToShow();
    // Special states are undone first, so that the size and position below apply to a normal
    // window.
    if (wm.isFullScreen())
        wm.setFullScreen(false);
    if (wm.isMaximized())
        wm.unmaximize();
    if (wm.isMinimized())
        wm.restore();
    wm.setSize({ 950, 700 });
    wm.center();
    wm.setMinimumSize({ 400, 300 });
    // If this throws, the window is not shown.
    if (beforeShow)
        co_await beforeShow();
    wm.show();
    wm.focus();
}

} // namespace

QCoro::Task<bool> initializeDesktopWindow(std::function<QCoro::Task<void>()> beforeShow)
{
    platform::WindowManager *wm = nullptr;
    try {
        wm = &Platform::require<platform::WindowManager>();
        co_await wm->ensureInitialized();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Window set-up skipped:" << e.what();
        co_return false;
    }
    // Runs interleaved with the first frames; start-up does not wait for it.
    [](platform::WindowManager *w, std::function<QCoro::Task<void>()> beforeShow) -> QCoro::Task<void> {
        // The values come in as parameters, which the coroutine frame keeps; captures would die
        // with the temporary lambda.
        try {
            co_await arrangeWindow(*w, std::move(beforeShow));
        } catch (const std::exception &e) {
            qWarning().noquote() << "Window set-up failed:" << e.what();
        }
    }(wm, std::move(beforeShow));
    co_return true;
}

} // namespace olvex
