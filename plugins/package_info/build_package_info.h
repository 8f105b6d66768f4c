#pragma once

#include <olvex/platform/device_info.h>

namespace olvex::plugins {

// The package as the build made it: the project's version and build number.
class BuildPackageInfo : public platform::PackageInfo {
public:
    QString appName() const override;
    QString version() const override;
    QString buildNumber() const override;
};

} // namespace olvex::plugins
