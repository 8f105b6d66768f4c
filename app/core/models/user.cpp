#include "user.h"

#include "core/error/failures.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <limits>

namespace olvex {

namespace {

// Strict reading of one JSON object: null counts as absent; a wrong type is a DecodeError.
class Reader {
public:
    Reader(const QJsonObject &json, const char *type)
        : m_json(json)
        , m_type(type)
    {
    }

    std::optional<QString> optText(const char *key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString())
            fail(key, "text");
        return v.toString();
    }
    QString text(const char *key) const { return required(optText(key), key); }

    // Any JSON number, cut to its whole part.
    std::optional<qint64> optInteger(const char *key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || std::abs(d) > double(std::numeric_limits<qint64>::max()))
            fail(key, "a number");
        return qint64(std::trunc(d));
    }
    qint64 integer(const char *key) const { return required(optInteger(key), key); }

    std::optional<bool> optBool(const char *key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isBool())
            fail(key, "true or false");
        return v.toBool();
    }

    std::optional<QDateTime> optDate(const char *key) const
    {
        const std::optional<QString> t = optText(key);
        if (!t)
            return std::nullopt;
        const QDateTime date = QDateTime::fromString(*t, Qt::ISODateWithMs);
        if (!date.isValid())
            fail(key, "an ISO-8601 date");
        return date;
    }

    template <class T>
    std::optional<T> optObject(const char *key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isObject())
            fail(key, "an object");
        return T::fromJson(v.toObject());
    }

private:
    QJsonValue value(const char *key) const { return m_json.value(QLatin1String(key)); }

    template <class T>
    T required(std::optional<T> v, const char *key) const
    {
        if (!v)
            throw DecodeError(std::string(m_type) + ": missing required member \"" + key + "\"");
        return *v;
    }

    [[noreturn]] void fail(const char *key, const char *expected) const
    {
        throw DecodeError(std::string(m_type) + ": member \"" + key + "\" must be " + expected);
    }

    const QJsonObject &m_json;
    const char *m_type;
};

QJsonValue json(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue json(const std::optional<qint64> &v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue json(const std::optional<bool> &v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue json(const std::optional<QDateTime> &v) { return v ? QJsonValue(v->toString(Qt::ISODateWithMs)) : QJsonValue(); }

QString text(const QString &v) { return v; }
QString text(qint64 v) { return QString::number(v); }
QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(const QDateTime &v) { return v.toString(Qt::ISODateWithMs); }
QString text(const Tenant &v) { return v.toString(); }
QString text(const ExtensionInfo &v) { return v.toString(); }
template <class T>
QString text(const std::optional<T> &v)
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
    template <class T>
    TextForm &add(const char *name, const T &value)
    {
        m_fields << QString::fromLatin1(name) + QStringLiteral(": ") + text(value);
        return *this;
    }
    QString str() const { return m_type + '(' + m_fields.join(QStringLiteral(", ")) + ')'; }

private:
    QString m_type;
    QStringList m_fields;
};

template <class T>
size_t hashOf(const std::optional<T> &v, size_t seed)
{
    using ::qHash;
    return v ? qHash(*v, seed) : qHash(-1, seed);
}

} // namespace

Tenant Tenant::fromJson(const QJsonObject &json)
{
    const Reader r(json, "Tenant");
    return Tenant { r.integer("id"), r.text("name"), r.optText("slug"), r.optText("domain"), r.optText("status"),
        r.optDate("created_at"), r.optDate("updated_at") };
}

QJsonObject Tenant::toJson() const
{
    return QJsonObject { { "id", id }, { "name", name }, { "slug", json(slug) }, { "domain", json(domain) },
        { "status", json(status) }, { "created_at", json(createdAt) }, { "updated_at", json(updatedAt) } };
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
    const Reader r(json, "ExtensionInfo");
    return ExtensionInfo { r.optInteger("id"), r.optText("extension_number"), r.optText("status"),
        r.optText("description"), r.optBool("voicemail_enabled"), r.optBool("dnd_enabled") };
}

QJsonObject ExtensionInfo::toJson() const
{
    return QJsonObject { { "id", json(id) }, { "extension_number", json(extensionNumber) }, { "status", json(status) },
        { "description", json(description) }, { "voicemail_enabled", json(voicemailEnabled) },
        { "dnd_enabled", json(dndEnabled) } };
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
    const Reader r(json, "User");
    return User { r.integer("id"), r.text("email"), r.optText("first_name"), r.optText("last_name"), r.optText("phone"),
        r.optText("avatar_url"), r.optText("role"), r.optInteger("tenant_id"), r.optObject<Tenant>("tenant"),
        r.optObject<ExtensionInfo>("extension"), r.optDate("created_at"), r.optDate("updated_at") };
}

QJsonObject User::toJson() const
{
    return QJsonObject { { "id", id }, { "email", email }, { "first_name", json(firstName) },
        { "last_name", json(lastName) }, { "phone", json(phone) }, { "avatar_url", json(avatarUrl) },
        { "role", json(role) }, { "tenant_id", json(tenantId) },
        { "tenant", tenant ? QJsonValue(tenant->toJson()) : QJsonValue() },
        { "extension", extension ? QJsonValue(extension->toJson()) : QJsonValue() },
        { "created_at", json(createdAt) }, { "updated_at", json(updatedAt) } };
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
