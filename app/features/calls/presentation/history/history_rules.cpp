#include "history_rules.h"

#include <QLocale>

namespace olvex {

namespace {
const QLocale s_locale(QLocale::English, QLocale::UnitedStates);
}

QString normalizeNumber(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits.size() > 10 && digits.startsWith(QLatin1Char('1')))
        digits.remove(0, 1);
    return digits;
}

bool matchesLine(const CallRecord &call, const QString &lineNumber)
{
    if (lineNumber.isEmpty())
        return true;
    const QString target = normalizeNumber(lineNumber);
    for (const auto *field :
        { &call.callerIdNumber, &call.destinationNumber, &call.phoneNumber, &call.formattedNumber })
        if (*field && normalizeNumber(**field) == target)
            return true;
    return false;
}

bool matchesKind(const CallRecord &call, CallKindFilter filter)
{
    switch (filter) {
    case CallKindFilter::All:
        return true;
    case CallKindFilter::Missed:
        return call.isMissed();
    case CallKindFilter::Incoming:
        return call.isInbound();
    case CallKindFilter::Outgoing:
        return call.isOutbound();
    }
    return true;
}

QString callTimeText(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time)
        return {};
    const QDateTime t = time->toLocalTime();
    const QDate today = now.toLocalTime().date();
    if (t.date() == today)
        return s_locale.toString(t.time(), QStringLiteral("h:mm AP"));
    // The previous calendar day, also across a daylight-saving change.
    if (t.date() == today.addDays(-1))
        return QStringLiteral("Yesterday");
    if (t.secsTo(now) / 86400 > 6)
        return s_locale.toString(t.date(), QStringLiteral("MMM d"));
    return s_locale.toString(t.date(), QStringLiteral("ddd"));
}

QString callDetailTimeText(const std::optional<QDateTime> &time)
{
    if (!time)
        return QStringLiteral("Unknown time");
    return s_locale.toString(time->toLocalTime(), QStringLiteral("MMM d, yyyy h:mm AP"));
}

std::optional<QDateTime> callTime(const CallRecord &call)
{
    return call.startTime ? call.startTime : call.createdAt;
}

QString callKind(const CallRecord &call)
{
    if (call.isMissed())
        return QStringLiteral("missed");
    return call.isInbound() ? QStringLiteral("inbound") : QStringLiteral("outbound");
}

CallKindLook callKindLook(const QString &kind, CallKindView view)
{
    const bool missed = kind == QLatin1String("missed");
    const bool inbound = kind == QLatin1String("inbound");
    QString icon = missed ? QStringLiteral("call_missed")
        : inbound         ? QStringLiteral("call_received")
                          : QStringLiteral("call_made");
    switch (view) {
    case CallKindView::row:
        return { icon,
            missed        ? QStringLiteral("#EF4444")
                : inbound ? QStringLiteral("#34C759")
                          : QStringLiteral("#007AFF") };
    case CallKindView::detail:
        return { missed ? QStringLiteral("call_received") : icon,
            missed        ? QStringLiteral("#FF3B30")
                : inbound ? QStringLiteral("#34C759")
                          : QStringLiteral("#007AFF") };
    case CallKindView::pane:
        break;
    }
    return { icon,
        missed        ? QStringLiteral("#EF4444")
            : inbound ? QStringLiteral("#10B981")
                      : QStringLiteral("#0066FF") };
}

QString emptyHistoryIcon(CallKindFilter filter)
{
    switch (filter) {
    case CallKindFilter::Missed:
        return QStringLiteral("call_missed");
    case CallKindFilter::Incoming:
        return QStringLiteral("call_received");
    case CallKindFilter::Outgoing:
        return QStringLiteral("call_made");
    case CallKindFilter::All:
        break;
    }
    return QStringLiteral("phone");
}

std::optional<qint64> knownContactId(const CallRecord &call)
{
    if (!call.contact)
        return std::nullopt;
    const QJsonValue id = call.contact->value(QStringLiteral("id"));
    if (!id.isDouble())
        return std::nullopt;
    return qint64(id.toDouble());
}

QString initialOf(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

} // namespace olvex
