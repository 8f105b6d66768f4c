#pragma once

#include <QDateTime>
#include <QString>

namespace olvex::session_texts {

// What a session's free-text device name says: the platform, its icon and a short device name.
struct DeviceInfo {
    QString icon; // icon font name
    QString platform;
    QString deviceName;
    bool operator==(const DeviceInfo &) const = default;
};
DeviceInfo parseDeviceName(const QString &name);

// "Just now", "5m ago", "3h ago", "6d ago", else the month and day ("Jun 3").
QString formatDate(const QDateTime &time, const QDateTime &now);

} // namespace olvex::session_texts
