#pragma once

#include <olvex/platform/device_info.h>

namespace olvex::plugins {

class PrimaryScreenInfo : public platform::ScreenInfo {
public:
    double devicePixelRatio() const override; // 1 without a screen
};

} // namespace olvex::plugins
