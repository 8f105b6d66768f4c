#pragma once

#include <olvex/webrtc/gst_webrtc_media.h>

#include <chrono>

namespace olvex::testing {

// Now on the monotonic clock (CLOCK_MONOTONIC) that the media plug-in stamps its reports with.
inline qint64 mediaClockUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// From the ICE agent's first pair to check to its selected pair, ms; -1 when it did not get there.
inline double iceCheckMs(const webrtc::SetUpReport &setUp)
{
    return setUp.iceCheckingAtUs < 0 || setUp.iceSelectedAtUs < 0
        ? -1
        : double(setUp.iceSelectedAtUs - setUp.iceCheckingAtUs) / 1000.0;
}

} // namespace olvex::testing
