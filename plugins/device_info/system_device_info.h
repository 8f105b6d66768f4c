/*
 * Declares the source of the computer's name, its operating system and that system's version.
 */
#pragma once

#include <olvex/platform/device_info.h>

namespace olvex::plugins {

class SystemDeviceInfo : public platform::DeviceInfo {
public:
    QString computerName() const override;
    QString operatingSystem() const override;
    QString osVersion() const override;
};

} // namespace olvex::plugins
