#pragma once

#include <sys/resource.h>

namespace olvex::testing {

// User plus system CPU seconds of this process so far, all its threads.
inline double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace olvex::testing
