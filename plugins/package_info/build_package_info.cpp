/*
 * Returns a fixed name, and the version and build number compiled in through macros that must be
 * string literals.
 */
#include "build_package_info.h"

namespace olvex::plugins {

QString BuildPackageInfo::appName() const
{
    return QStringLiteral("Olvex");
}

QString BuildPackageInfo::version() const
{
    return QStringLiteral(OLVEX_VERSION);
}

QString BuildPackageInfo::buildNumber() const
{
    return QStringLiteral(OLVEX_BUILD_NUMBER);
}

} // namespace olvex::plugins
