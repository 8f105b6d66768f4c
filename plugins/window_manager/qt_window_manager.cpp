/*
 * Carries out window requests on the main QWindow, which arrives through setWindow(). While there
 * is none, or once it has been destroyed and the QPointer has cleared itself, the state queries
 * answer false and requestAttention() does nothing, whereas the calls that change the window throw
 * from requireWindow(). Callers can await waitUntilReadyToShow() first, which finishes at once
 * when the window is there.
 */
#include "qt_window_manager.h"

#include <olvex/platform/next_emission.h>

#include <QScreen>

namespace olvex::plugins {

void QtWindowManager::setWindow(QWindow *window)
{
    // Stored before the signal, so that whoever it wakes finds the window.
    m_window = window;
    if (window)
        emit windowReady();
}

QCoro::Task<void> QtWindowManager::ensureInitialized()
{
    co_return;
}

QCoro::Task<void> QtWindowManager::waitUntilReadyToShow()
{
    if (!m_window)
        co_await platform::nextEmission(this, &QtWindowManager::windowReady);
}

QWindow &QtWindowManager::requireWindow() const
{
    if (!m_window)
        throw platform::PluginError("window_manager: the main window does not exist");
    return *m_window;
}

bool QtWindowManager::isFullScreen() const
{
    return m_window && m_window->visibility() == QWindow::FullScreen;
}

void QtWindowManager::setFullScreen(bool on)
{
    auto &w = requireWindow();
    on ? w.showFullScreen() : w.showNormal();
}

bool QtWindowManager::isMaximized() const
{
    return m_window && m_window->visibility() == QWindow::Maximized;
}

void QtWindowManager::unmaximize()
{
    requireWindow().showNormal();
}

bool QtWindowManager::isMinimized() const
{
    return m_window && m_window->visibility() == QWindow::Minimized;
}

void QtWindowManager::restore()
{
    requireWindow().showNormal();
}

void QtWindowManager::setSize(QSizeF size)
{
    requireWindow().resize(size.toSize());
}

void QtWindowManager::center()
{
    auto &w = requireWindow();
    if (QScreen *screen = w.screen()) {
        // The available area leaves out panels and has its own origin: with 1920x1040 at (0, 40),
        // a window of 800x600 goes to (560, 260).
        const QRect area = screen->availableGeometry();
        w.setPosition(area.x() + (area.width() - w.width()) / 2, area.y() + (area.height() - w.height()) / 2);
    }
}

void QtWindowManager::setMinimumSize(QSizeF size)
{
    requireWindow().setMinimumSize(size.toSize());
}

void QtWindowManager::show()
{
    requireWindow().show();
}

void QtWindowManager::focus()
{
    auto &w = requireWindow();
    w.raise();
    w.requestActivate();
}

void QtWindowManager::requestAttention()
{
    if (m_window)
        m_window->alert(0);
}

} // namespace olvex::plugins
