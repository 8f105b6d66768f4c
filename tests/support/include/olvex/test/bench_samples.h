#pragma once

// What the benchmarks that run each sample in a process of their own share: the medians and how
// loaded the machine was meanwhile.
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

#include <algorithm>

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

} // namespace olvex::testing
