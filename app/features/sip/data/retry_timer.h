#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace olvex {

// The one-shot timer the engine waits on between connection attempts (seconds). Tests hand
// the engine one of their own to read the delays and run them at once.
class RetryTimer {
public:
    virtual ~RetryTimer() = default;
    // Replaces a pending wait.
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
};

// Waits before the first, second, ... attempt; past its end the last wait repeats for as long
// as the phone is meant to be connected: a desk phone never gives up.
std::vector<std::chrono::milliseconds> deskPhoneRetrySchedule();
// The wait before attempt `attempt` (from 0) of `schedule`; none when the schedule is empty.
std::optional<std::chrono::milliseconds> retryDelay(
    const std::vector<std::chrono::milliseconds> &schedule, int attempt);

// Makes the timer that calls `fire` when a wait runs out.
using RetryTimerFactory = std::function<std::unique_ptr<RetryTimer>(std::function<void()> fire)>;

// On the event loop's clock.
std::unique_ptr<RetryTimer> makeEventLoopRetryTimer(std::function<void()> fire);

} // namespace olvex
