#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QQuickWindow>

#include <algorithm>

namespace olvex::testing {

// The gaps between the window's frames while it lives. It asks for the next frame as soon as one
// is shown, so a gap is how long the UI thread could not draw, not how long nothing changed.
class FrameMeter {
public:
    explicit FrameMeter(QQuickWindow *window)
        : m_window(window)
    {
        m_clock.start();
        m_connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_gapsMs.append(double(now - m_last) / 1e6);
            m_last = now;
            m_window->update();
        });
        window->update();
    }
    ~FrameMeter() { QObject::disconnect(m_connection); }
    FrameMeter(const FrameMeter &) = delete;
    FrameMeter &operator=(const FrameMeter &) = delete;

    int frames() const { return int(m_gapsMs.size()); }
    double longestMs() const
    {
        return m_gapsMs.isEmpty() ? 0 : *std::max_element(m_gapsMs.begin(), m_gapsMs.end());
    }
    // The gap that `share` (0..1) of all gaps stay below.
    double percentileMs(double share) const
    {
        if (m_gapsMs.isEmpty())
            return 0;
        QList<double> sorted = m_gapsMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min(qsizetype(share * double(sorted.size())), sorted.size() - 1));
    }
    void reset()
    {
        m_gapsMs.clear();
        m_last = -1;
    }

private:
    QQuickWindow *m_window;
    QMetaObject::Connection m_connection;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    QList<double> m_gapsMs;
};

} // namespace olvex::testing
