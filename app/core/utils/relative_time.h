#pragma once

#include <QDateTime>
#include <QString>

namespace olvex {

// "Just now", "5m ago", "3h ago", "2d ago", "1w ago", "3mo ago", "1y ago".
QString timeAgoText(const QDateTime &from, const QDateTime &now);

// "45s", "1m 5s".
QString minutesSecondsText(qint64 seconds);

} // namespace olvex
