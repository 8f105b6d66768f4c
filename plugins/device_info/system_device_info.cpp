/*
 * Answers from QSysInfo at run time, except for the system's name, which is fixed when the program
 * is built.
 */
#include "system_device_info.h"

#include <QSysInfo>

namespace olvex::plugins {

QString SystemDeviceInfo::computerName() const
{
    return QSysInfo::machineHostName();
}

QString SystemDeviceInfo::operatingSystem() const
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    // Also the answer on every platform that is neither macOS nor Windows.
    return QStringLiteral("Linux");
#endif
}

QString SystemDeviceInfo::osVersion() const
{
    return QSysInfo::productVersion();
}

} // namespace olvex::plugins
