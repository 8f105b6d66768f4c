#pragma once

#include "features/calls/domain/call_record.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace olvex {

// The kind filters of the history screen and of the desktop panel (whose values are the
// first two).
enum class CallKindFilter { All, Missed, Incoming, Outgoing };

// Digits only; a leading "1" dropped from more than ten digits.
QString normalizeNumber(const QString &text);
// True when no line is chosen, or any of the call's numbers is the line's number.
bool matchesLine(const CallRecord &call, const QString &lineNumber);
bool matchesKind(const CallRecord &call, CallKindFilter filter);

// A row's time: "3:07 PM" today, "Yesterday" on the previous calendar day, the weekday within
// six days, else "Jan 5"; local time, en-US.
QString callTimeText(const std::optional<QDateTime> &time, const QDateTime &now);
// "Jan 5, 2025 3:07 PM", or "Unknown time".
QString callDetailTimeText(const std::optional<QDateTime> &time);
// startTime, else createdAt.
std::optional<QDateTime> callTime(const CallRecord &call);

// "missed", "inbound" or "outbound": the icon and colour of a row.
QString callKind(const CallRecord &call);
// How a call's direction is drawn where calls are listed or shown.
enum class CallKindView {
    row, // the history list and panel
    detail, // the call detail sheet: a missed call keeps the received-call icon
    pane, // the desktop recents pane, in its own palette
};
struct CallKindLook {
    QString icon;
    QString color;
    bool operator==(const CallKindLook &) const = default;
};
// For the `callKind` text of a call.
CallKindLook callKindLook(const QString &kind, CallKindView view);
// The empty history's icon for a kind filter.
QString emptyHistoryIcon(CallKindFilter filter);

// The contact a call names, only when its "id" is a number.
std::optional<qint64> knownContactId(const CallRecord &call);
// First character upper-cased, "?" for an empty name.
QString initialOf(const QString &name);

} // namespace olvex
