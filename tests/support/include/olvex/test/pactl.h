#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace olvex::testing {

// Runs pactl against the session's sound server; its output, trimmed, into `out`.
inline bool pactl(const QStringList &arguments, QString *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace olvex::testing
