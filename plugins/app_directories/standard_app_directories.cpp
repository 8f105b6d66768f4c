#include "standard_app_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace olvex::plugins {

QString StandardAppDirectories::cacheDir() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(path);
    return path;
}

} // namespace olvex::plugins
