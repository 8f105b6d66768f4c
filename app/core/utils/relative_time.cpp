/*
 * Words elapsed time for display, either as one coarse unit counted back from a given moment or as
 * minutes and seconds.
 */
#include "relative_time.h"

namespace olvex {

QString timeAgoText(const QDateTime &from, const QDateTime &now)
{
    // Each count is a truncated total, not a remainder: 90000 seconds are 1 day and also 25 hours,
    // so the tests must run from the largest unit down. A `from` later than `now` ends at "Just
    // now".
    const qint64 seconds = from.secsTo(now);
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60;
    // The limits are strict: 365 days give "12mo ago", 366 give "1y ago".
    if (days > 365)
        return QStringLiteral("%1y ago").arg(days / 365);
    if (days > 30)
        return QStringLiteral("%1mo ago").arg(days / 30);
    if (days > 7)
        return QStringLiteral("%1w ago").arg(days / 7);
    if (days > 0)
        return QStringLiteral("%1d ago").arg(days);
    if (hours > 0)
        return QStringLiteral("%1h ago").arg(hours);
    if (minutes > 0)
        return QStringLiteral("%1m ago").arg(minutes);
    return QStringLiteral("Just now");
}

QString minutesSecondsText(qint64 seconds)
{
    const qint64 m = seconds / 60;
    const qint64 s = seconds % 60;
    return m >= 1 ? QStringLiteral("%1m %2s").arg(m).arg(s) : QStringLiteral("%1s").arg(s);
}

} // namespace olvex
