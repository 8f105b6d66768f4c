#include "auth_dtos.h"

#include "core/json/json_reader.h"

#include <QJsonArray>

namespace olvex {

using namespace json;

namespace {

template <class T> QJsonValue objectOrNull(const std::optional<T> &value)
{
    return value ? QJsonValue(value->toJson()) : QJsonValue();
}

} // namespace

QJsonObject LoginRequest::toJson() const
{
    return { { "email", email }, { "password", password }, { "device_name", deviceName } };
}

LoginUserData LoginUserData::fromJson(const QJsonObject &json)
{
    return { requireInt(json, "id"), optionalString(json, "first_name"), optionalString(json, "last_name"),
        requireString(json, "email"), optionalString(json, "role"), optionalString(json, "presence_status") };
}

QJsonObject LoginUserData::toJson() const
{
    return { { "id", id }, { "first_name", json::toJson(firstName) }, { "last_name", json::toJson(lastName) },
        { "email", email }, { "role", json::toJson(role) },
        { "presence_status", json::toJson(presenceStatus) } };
}

LoginTenantData LoginTenantData::fromJson(const QJsonObject &json)
{
    return { requireInt(json, "id"), requireString(json, "name"), optionalString(json, "domain") };
}

QJsonObject LoginTenantData::toJson() const
{
    return { { "id", id }, { "name", name }, { "domain", json::toJson(domain) } };
}

LoginExtensionData LoginExtensionData::fromJson(const QJsonObject &json)
{
    return { optionalInt(json, "id"), optionalString(json, "extension_number"),
        optionalBool(json, "voicemail_enabled").value_or(false),
        optionalBool(json, "dnd_enabled").value_or(false) };
}

QJsonObject LoginExtensionData::toJson() const
{
    return { { "id", json::toJson(id) }, { "extension_number", json::toJson(extensionNumber) },
        { "voicemail_enabled", voicemailEnabled }, { "dnd_enabled", dndEnabled } };
}

LoginResponse LoginResponse::fromJson(const QJsonObject &json)
{
    LoginResponse r;
    r.message = requireString(json, "message");
    r.token = optionalString(json, "token");
    r.refreshToken = optionalString(json, "refresh_token");
    r.abilities = QStringList(optionalList(json, "abilities", [](const QJsonValue &v) {
        if (!v.isString())
            fail(QStringLiteral("abilities: every element must be a text"));
        return v.toString();
    }));
    if (const auto o = optionalObject(json, "user"))
        r.user = LoginUserData::fromJson(*o);
    if (const auto o = optionalObject(json, "tenant"))
        r.tenant = LoginTenantData::fromJson(*o);
    if (const auto o = optionalObject(json, "extension"))
        r.extension = LoginExtensionData::fromJson(*o);
    r.requires2fa = optionalBool(json, "requires_2fa").value_or(false);
    r.userId = optionalInt(json, "user_id");
    return r;
}

QJsonObject LoginResponse::toJson() const
{
    return { { "message", message }, { "token", json::toJson(token) },
        { "refresh_token", json::toJson(refreshToken) },
        { "abilities", QJsonArray::fromStringList(abilities) }, { "user", objectOrNull(user) },
        { "tenant", objectOrNull(tenant) }, { "extension", objectOrNull(extension) },
        { "requires_2fa", requires2fa }, { "user_id", json::toJson(userId) } };
}

} // namespace olvex
