#include "user.h"

#include "core/json/json_reader.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QStringList>

namespace olvex {

namespace {

QString text(const QString &v)
{
    return v;
}
QString text(qint64 v)
{
    return QString::number(v);
}
QString text(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString text(const QDateTime &v)
{
    return json::dateText(v);
}
QString text(const Tenant &v)
{
    return v.toString();
}
QString text(const ExtensionInfo &v)
{
    return v.toString();
}
template <class T> QString text(const std::optional<T> &v)
{
    return v ? text(*v) : QStringLiteral("null");
}

// "Type(name: value, name: value)"
class TextForm {
public:
    explicit TextForm(const char *type)
        : m_type(QString::fromLatin1(type))
    {
    }
    template <class T> TextForm &add(const char *name, const T &value)
    {
        m_fields << QString::fromLatin1(name) + QStringLiteral(": ") + text(value);
        return *this;
    }
    QString str() const { return m_type + '(' + m_fields.join(QStringLiteral(", ")) + ')'; }

private:
    QString m_type;
    QStringList m_fields;
};

template <class T> size_t hashOf(const std::optional<T> &v, size_t seed)
{
    using ::qHash;
    return v ? qHash(*v, seed) : qHash(-1, seed);
}

template <class T> std::optional<T> optionalRecord(const QJsonObject &o, const QString &key)
{
    const std::optional<QJsonObject> object = json::optionalObject(o, key);
    return object ? std::optional<T>(T::fromJson(*object)) : std::nullopt;
}

} // namespace

using namespace json;

Tenant Tenant::fromJson(const QJsonObject &json)
{
    return Tenant { requireInt(json, "id"), requireString(json, "name"), optionalString(json, "slug"),
        optionalString(json, "domain"), optionalString(json, "status"), optionalDate(json, "created_at"),
        optionalDate(json, "updated_at") };
}

QJsonObject Tenant::toJson() const
{
    return QJsonObject { { "id", id }, { "name", name }, { "slug", json::toJson(slug) },
        { "domain", json::toJson(domain) }, { "status", json::toJson(status) },
        { "created_at", json::toJson(createdAt) }, { "updated_at", json::toJson(updatedAt) } };
}

QString Tenant::toString() const
{
    return TextForm("Tenant")
        .add("id", id)
        .add("name", name)
        .add("slug", slug)
        .add("domain", domain)
        .add("status", status)
        .add("createdAt", createdAt)
        .add("updatedAt", updatedAt)
        .str();
}

ExtensionInfo ExtensionInfo::fromJson(const QJsonObject &json)
{
    return ExtensionInfo { optionalInt(json, "id"), optionalString(json, "extension_number"),
        optionalString(json, "status"), optionalString(json, "description"),
        optionalBool(json, "voicemail_enabled"), optionalBool(json, "dnd_enabled") };
}

QJsonObject ExtensionInfo::toJson() const
{
    return QJsonObject { { "id", json::toJson(id) }, { "extension_number", json::toJson(extensionNumber) },
        { "status", json::toJson(status) }, { "description", json::toJson(description) },
        { "voicemail_enabled", json::toJson(voicemailEnabled) },
        { "dnd_enabled", json::toJson(dndEnabled) } };
}

QString ExtensionInfo::toString() const
{
    return TextForm("ExtensionInfo")
        .add("id", id)
        .add("extensionNumber", extensionNumber)
        .add("status", status)
        .add("description", description)
        .add("voicemailEnabled", voicemailEnabled)
        .add("dndEnabled", dndEnabled)
        .str();
}

User User::fromJson(const QJsonObject &json)
{
    return User { requireInt(json, "id"), requireString(json, "email"), optionalString(json, "first_name"),
        optionalString(json, "last_name"), optionalString(json, "phone"), optionalString(json, "avatar_url"),
        optionalString(json, "role"), optionalInt(json, "tenant_id"), optionalRecord<Tenant>(json, "tenant"),
        optionalRecord<ExtensionInfo>(json, "extension"), optionalDate(json, "created_at"),
        optionalDate(json, "updated_at") };
}

QJsonObject User::toJson() const
{
    return QJsonObject { { "id", id }, { "email", email }, { "first_name", json::toJson(firstName) },
        { "last_name", json::toJson(lastName) }, { "phone", json::toJson(phone) },
        { "avatar_url", json::toJson(avatarUrl) }, { "role", json::toJson(role) },
        { "tenant_id", json::toJson(tenantId) },
        { "tenant", tenant ? QJsonValue(tenant->toJson()) : QJsonValue() },
        { "extension", extension ? QJsonValue(extension->toJson()) : QJsonValue() },
        { "created_at", json::toJson(createdAt) }, { "updated_at", json::toJson(updatedAt) } };
}

QString User::toString() const
{
    return TextForm("User")
        .add("id", id)
        .add("email", email)
        .add("firstName", firstName)
        .add("lastName", lastName)
        .add("phone", phone)
        .add("avatarUrl", avatarUrl)
        .add("role", role)
        .add("tenantId", tenantId)
        .add("tenant", tenant)
        .add("extension", extension)
        .add("createdAt", createdAt)
        .add("updatedAt", updatedAt)
        .str();
}

QString User::name() const
{
    QStringList parts;
    for (const auto &part : { firstName, lastName }) {
        if (part && !part->isEmpty())
            parts << *part;
    }
    return parts.isEmpty() ? email : parts.join(' ');
}

size_t qHash(const Tenant &t, size_t seed)
{
    seed = qHashMulti(seed, t.id, t.name);
    for (const auto &v : { t.slug, t.domain, t.status })
        seed = hashOf(v, seed);
    return hashOf(t.updatedAt, hashOf(t.createdAt, seed));
}

size_t qHash(const ExtensionInfo &e, size_t seed)
{
    seed = hashOf(e.id, seed);
    for (const auto &v : { e.extensionNumber, e.status, e.description })
        seed = hashOf(v, seed);
    return hashOf(e.dndEnabled, hashOf(e.voicemailEnabled, seed));
}

size_t qHash(const User &u, size_t seed)
{
    seed = qHashMulti(seed, u.id, u.email);
    for (const auto &v : { u.firstName, u.lastName, u.phone, u.avatarUrl, u.role })
        seed = hashOf(v, seed);
    seed = hashOf(u.tenantId, seed);
    seed = hashOf(u.tenant, seed);
    seed = hashOf(u.extension, seed);
    return hashOf(u.updatedAt, hashOf(u.createdAt, seed));
}

} // namespace olvex
