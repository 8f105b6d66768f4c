#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace olvex::testing {

// One thread name's run time and wake-ups (voluntary context switches) so far.
struct ThreadTime {
    qint64 runNs = 0;
    qint64 wakeUps = 0;
};

// This process's threads, summed by name with its digits left out (both ends' "pulsesrc0:src" and
// "pulsesrc1:src" are one line).
inline QMap<QString, ThreadTime> threadTimes()
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    static const QRegularExpression switches(
        QStringLiteral("^voluntary_ctxt_switches:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    QMap<QString, ThreadTime> times;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly)
            || !status.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        ThreadTime &time = times[QString::fromUtf8(comm.readAll().trimmed()).remove(digits)];
        time.runNs += schedstat.readAll().split(' ').value(0).toLongLong();
        time.wakeUps += switches.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
    }
    return times;
}

// Share of one core and wake-ups per second of each thread name between two snapshots, divided by
// `shares` (the call sides in the process), largest first; names under 0.05 % are left out.
struct ThreadShare {
    QString name;
    double percent = 0;
    double wakeUpsPerSecond = 0;
};

inline QList<ThreadShare> threadShares(const QMap<QString, ThreadTime> &before,
    const QMap<QString, ThreadTime> &after, double seconds, int shares)
{
    QList<ThreadShare> rows;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const ThreadTime start = before.value(it.key());
        const double percent = 100.0 * double(it->runNs - start.runNs) / 1e9 / seconds / shares;
        if (percent >= 0.05)
            rows.append({ it.key(), percent, double(it->wakeUps - start.wakeUps) / seconds / shares });
    }
    std::sort(rows.begin(), rows.end(),
        [](const ThreadShare &a, const ThreadShare &b) { return a.percent > b.percent; });
    return rows;
}

} // namespace olvex::testing
