#pragma once

// What the benchmarks that run each sample in a process of their own share: the medians and how
// loaded the machine was meanwhile.
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <optional>

namespace olvex::testing {

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

// The load averages of the last 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '))
                                          : QString();
}

// The last minute's load per core, from loadAverage()'s text.
inline double loadPerCore(const QString &load)
{
    return load.section(' ', 0, 0).toDouble() / double(QThread::idealThreadCount());
}

// Runs `program` (this one) again with `arguments` on the X display `display`; its standard
// output, or nothing when it failed or did not end within `timeoutMs`.
inline std::optional<QByteArray> runSample(const QString &program, const QString &display, int timeoutMs,
    const QStringList &arguments = { QStringLiteral("--sample") })
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(timeoutMs) || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(5000);
        return std::nullopt;
    }
    return child.readAllStandardOutput();
}

} // namespace olvex::testing
