/*
 * Supplies the waits between connection attempts and an event loop timer that runs a callback when
 * a wait is over.
 */
#include "retry_timer.h"

#include <QTimer>

#include <algorithm>

namespace olvex {

namespace {

class EventLoopRetryTimer final : public RetryTimer {
public:
    explicit EventLoopRetryTimer(std::function<void()> fire)
    {
        m_timer.setSingleShot(true);
        // The timer is a member, so destroying this object also ends the connection and a pending
        // wait never fires.
        QObject::connect(&m_timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    }
    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

std::vector<std::chrono::milliseconds> deskPhoneRetrySchedule()
{
    using namespace std::chrono_literals;
    return { 2s, 4s, 8s, 16s, 32s };
}

std::optional<std::chrono::milliseconds> retryDelay(
    const std::vector<std::chrono::milliseconds> &schedule, int attempt)
{
    if (schedule.empty())
        return std::nullopt;
    // With the desk phone schedule, attempt 0 waits 2 s, attempt 4 waits 32 s and attempt 9 is
    // capped to 32 s as well.
    return schedule[std::min(size_t(attempt), schedule.size() - 1)];
}

std::unique_ptr<RetryTimer> makeEventLoopRetryTimer(std::function<void()> fire)
{
    return std::make_unique<EventLoopRetryTimer>(std::move(fire));
}

} // namespace olvex
