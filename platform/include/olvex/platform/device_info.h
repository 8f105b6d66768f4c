#pragma once

#include "plugin_registry.h"

#include <QString>

namespace olvex::platform {

class DeviceInfo : public Plugin {
public:
    static constexpr const char *pluginName = "device_info";
    virtual QString computerName() const = 0;
    virtual QString operatingSystem() const = 0; // "Linux", "macOS", "Windows"
    virtual QString osVersion() const = 0;
};

class PackageInfo : public Plugin {
public:
    static constexpr const char *pluginName = "package_info";
    virtual QString appName() const = 0;
    virtual QString version() const = 0;
    virtual QString buildNumber() const = 0;
};

class ScreenInfo : public Plugin {
public:
    static constexpr const char *pluginName = "screen_info";
    virtual double devicePixelRatio() const = 0;
};

} // namespace olvex::platform
