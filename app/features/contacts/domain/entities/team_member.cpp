#include "team_member.h"

#include "core/json/json_reader.h"

#include <cmath>

namespace olvex {

namespace {

// Only a JSON integer, unlike the contacts' "any number" ids. Qt's parser reads 42.0 as
// the integer 42, so what it refuses is a fraction.
std::optional<qint64> optionalJsonInteger(const QJsonObject &json, const QString &key)
{
    if (json::isAbsent(json, key))
        return std::nullopt;
    const QJsonValue v = json.value(key);
    if (!v.isDouble() || v.toVariant().typeId() != QMetaType::LongLong)
        json::fail(QStringLiteral("'%1' must be an integer").arg(key));
    return v.toInteger();
}

qint64 requireJsonInteger(const QJsonObject &json, const QString &key)
{
    const auto value = optionalJsonInteger(json, key);
    if (!value)
        json::fail(QStringLiteral("'%1' is required").arg(key));
    return *value;
}

} // namespace

PresenceStatus presenceStatusFromString(const std::optional<QString> &text)
{
    if (!text)
        return PresenceStatus::offline;
    if (*text == u"available")
        return PresenceStatus::available;
    if (*text == u"busy")
        return PresenceStatus::busy;
    if (*text == u"away")
        return PresenceStatus::away;
    if (*text == u"dnd")
        return PresenceStatus::dnd;
    if (*text == u"on_call")
        return PresenceStatus::onCall;
    return PresenceStatus::offline;
}

TeamMember TeamMember::fromJson(const QJsonObject &json)
{
    TeamMember m;
    m.id = requireJsonInteger(json, "id");
    m.name = json::optionalString(json, "name").value_or(QStringLiteral("Unknown"));
    m.email = json::optionalString(json, "email");
    m.extension = json::optionalString(json, "extension");
    if (const auto presence = json::optionalObject(json, "presence"))
        m.status = presenceStatusFromString(json::optionalString(*presence, "status"));
    return m;
}

QString TeamMember::initials() const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    const QStringList parts = trimmed.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return trimmed.left(1).toUpper();
    return (parts.first().left(1) + parts.last().left(1)).toUpper();
}

TeamPresenceResponse TeamPresenceResponse::fromJson(const QJsonObject &json)
{
    optionalJsonInteger(json, "total_users");
    optionalJsonInteger(json, "online_count");
    return { json::optionalList(json, "users", [](const QJsonValue &v) {
        return TeamMember::fromJson(json::asObject(v, QStringLiteral("users[]")));
    }) };
}

} // namespace olvex
