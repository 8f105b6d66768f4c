#include "session.h"

#include "core/json/json_reader.h"

#include <cmath>

namespace olvex {

namespace {

qint64 requireWholeNumber(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    // Only a number without a fraction counts as an integer here.
    if (!v.isDouble() || std::trunc(v.toDouble()) != v.toDouble())
        json::fail(QStringLiteral("'%1' must be an integer").arg(key));
    return json::requireInt(json, key);
}

std::optional<QDateTime> lenientDate(const QJsonObject &json, const QString &key)
{
    const std::optional<QString> text = json::optionalString(json, key);
    return text ? json::parseDate(*text) : std::nullopt;
}

} // namespace

Session Session::fromJson(const QJsonObject &json)
{
    Session s;
    s.id = requireWholeNumber(json, QStringLiteral("id"));
    s.name = json::optionalString(json, QStringLiteral("name")).value_or(QStringLiteral("Unknown Device"));
    s.lastUsedAt = lenientDate(json, QStringLiteral("last_used_at"));
    s.createdAt = lenientDate(json, QStringLiteral("created_at"));
    s.isCurrent = json::optionalBool(json, QStringLiteral("is_current")).value_or(false);
    return s;
}

} // namespace olvex
