#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace olvex::testing {

// How long the UI thread's event loop goes without running, seen from a thread of its own: every
// few milliseconds that thread posts a call to the UI thread and times the answer. An answer later
// than the limit is a stall: for that long the window drew nothing and no socket was read.
// Each gap's UI-thread CPU time is kept too: the work that froze the window, whatever else the
// machine runs. Created and stopped on the UI thread; watches from construction until stop() or
// destruction.
class StallWatchdog {
public:
    using Ms = std::chrono::milliseconds;
    struct Stall {
        double atMs; // since the watch began
        double lengthMs;
    };

    explicit StallWatchdog(Ms limit = Ms(50))
        : m_limit(limit)
        , m_receiver(std::make_unique<QObject>())
        , m_begin(Clock::now())
    {
        pthread_getcpuclockid(pthread_self(), &m_uiCpuClock);
        m_watcher = std::thread([this] { watch(); });
    }
    ~StallWatchdog() { stop(); }
    StallWatchdog(const StallWatchdog &) = delete;
    StallWatchdog &operator=(const StallWatchdog &) = delete;

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_watcher.joinable())
            m_watcher.join();
        m_receiver.reset(); // drops a call still queued
    }

    QList<Stall> stalls() const
    {
        std::lock_guard lock(m_mutex);
        return m_stalls;
    }
    double longestMs() const
    {
        std::lock_guard lock(m_mutex);
        return m_longestMs;
    }
    // The most CPU the UI thread spent within one gap.
    double longestCpuMs() const
    {
        std::lock_guard lock(m_mutex);
        return m_longestCpuMs;
    }
    // "none", or each stall as "<length> ms at <when> ms".
    QString report() const
    {
        QStringList parts;
        for (const Stall &s : stalls())
            parts << QStringLiteral("%1 ms at %2 ms").arg(s.lengthMs, 0, 'f', 0).arg(s.atMs, 0, 'f', 0);
        const QString list = parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
        return QStringLiteral("stalls over %1 ms: %2 (longest gap %3 ms, most UI-thread CPU in a gap %4 ms)")
            .arg(m_limit.count())
            .arg(list)
            .arg(longestMs(), 0, 'f', 0)
            .arg(longestCpuMs(), 0, 'f', 0);
    }

private:
    using Clock = std::chrono::steady_clock;
    static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    double uiCpuMs() const
    {
        timespec now {};
        clock_gettime(m_uiCpuClock, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    }

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const Clock::time_point sent = Clock::now();
            const double sentCpuMs = uiCpuMs();
            const quint64 round = ++m_sent;
            QObject *receiver = m_receiver.get();
            lock.unlock();
            QMetaObject::invokeMethod(
                receiver,
                [this, round] {
                    {
                        std::lock_guard answered(m_mutex);
                        m_answered = round;
                    }
                    m_changed.notify_all();
                },
                Qt::QueuedConnection);
            lock.lock();
            m_changed.wait(lock, [&] { return m_stopping || m_answered == round; });
            if (m_stopping)
                break; // stop() runs on the UI thread: what is left of this round is no stall
            const double gap = ms(Clock::now() - sent);
            m_longestMs = std::max(m_longestMs, gap);
            m_longestCpuMs = std::max(m_longestCpuMs, uiCpuMs() - sentCpuMs);
            if (gap > double(m_limit.count()))
                m_stalls.append({ ms(sent - m_begin), gap });
            m_changed.wait_for(lock, Ms(5), [&] { return m_stopping; });
        }
    }

    const Ms m_limit;
    std::unique_ptr<QObject> m_receiver;
    const Clock::time_point m_begin;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    quint64 m_sent = 0;
    quint64 m_answered = 0;
    double m_longestMs = 0;
    double m_longestCpuMs = 0;
    clockid_t m_uiCpuClock = CLOCK_THREAD_CPUTIME_ID;
    QList<Stall> m_stalls;
    std::thread m_watcher;
};

} // namespace olvex::testing
