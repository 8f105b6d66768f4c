#pragma once

#include <QElapsedTimer>
#include <QQuickWindow>

#include <atomic>
#include <functional>

namespace olvex::testing {

// The time on `clock` of the first frame on screen that was synchronised after `shows` held, ms;
// -1 before. Synchronising runs with the UI thread stopped: `shows` can look at the items.
class FrameClock {
public:
    FrameClock(QQuickWindow *window, const QElapsedTimer &clock, std::function<bool()> shows)
        : m_clock(clock)
    {
        m_sync = QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this, shows] {
                if (m_syncedAt < 0 && shows())
                    m_syncedAt = double(m_clock.nsecsElapsed()) / 1e6;
            },
            Qt::DirectConnection);
        m_swap = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                if (m_syncedAt >= 0 && m_at < 0)
                    m_at = double(m_clock.nsecsElapsed()) / 1e6;
            },
            Qt::DirectConnection);
    }
    ~FrameClock()
    {
        QObject::disconnect(m_sync);
        QObject::disconnect(m_swap);
    }
    FrameClock(const FrameClock &) = delete;
    FrameClock &operator=(const FrameClock &) = delete;

    // When the frame was swapped.
    double at() const { return m_at; }
    // When that frame's synchronisation began: the UI thread had built what it shows.
    double syncedAt() const { return m_syncedAt; }

private:
    const QElapsedTimer &m_clock;
    QMetaObject::Connection m_sync, m_swap;
    std::atomic<double> m_syncedAt = -1;
    std::atomic<double> m_at = -1;
};

} // namespace olvex::testing
