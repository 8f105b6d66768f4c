#include "json_reader.h"

namespace olvex::json {

namespace {

QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("missing");
}

[[noreturn]] void wrongType(const QString &key, const QJsonValue &v, const char *expected)
{
    fail(QStringLiteral("'%1' must be %2, got %3").arg(key, QLatin1String(expected), typeName(v)));
}

QJsonValue required(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        fail(QStringLiteral("'%1' is required").arg(key));
    return v;
}

qint64 truncated(const QString &key, const QJsonValue &v)
{
    if (!v.isDouble())
        wrongType(key, v, "a number");
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
        fail(QStringLiteral("'%1' is out of range").arg(key));
    return static_cast<qint64>(std::trunc(d));
}

} // namespace

void fail(const QString &message)
{
    throw JsonError(message.toStdString());
}

QJsonObject asObject(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        wrongType(what, value, "an object");
    return value.toObject();
}

QJsonArray asArray(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        wrongType(what, value, "an array");
    return value.toArray();
}

QString requireString(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = required(o, key);
    if (!v.isString())
        wrongType(key, v, "a string");
    return v.toString();
}

std::optional<QString> optionalString(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return requireString(o, key);
}

qint64 requireInt(const QJsonObject &o, const QString &key)
{
    return truncated(key, required(o, key));
}

std::optional<qint64> optionalInt(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return requireInt(o, key);
}

double requireDouble(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = required(o, key);
    if (!v.isDouble())
        wrongType(key, v, "a number");
    return v.toDouble();
}

std::optional<double> optionalDouble(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return requireDouble(o, key);
}

bool requireBool(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = required(o, key);
    if (!v.isBool())
        wrongType(key, v, "a boolean");
    return v.toBool();
}

std::optional<bool> optionalBool(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return requireBool(o, key);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QDateTime requireDate(const QJsonObject &o, const QString &key)
{
    const QString text = requireString(o, key);
    if (auto dt = parseDate(text))
        return *dt;
    fail(QStringLiteral("'%1' is not a date: %2").arg(key, text));
}

std::optional<QDateTime> optionalDate(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return requireDate(o, key);
}

QJsonObject requireObject(const QJsonObject &o, const QString &key)
{
    return asObject(required(o, key), key);
}

std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    return requireObject(o, key);
}

QString dateText(const QDateTime &dt)
{
    return dt.toString(Qt::ISODateWithMs);
}

QJsonValue toJson(const std::optional<QDateTime> &v)
{
    return v ? QJsonValue(dateText(*v)) : QJsonValue();
}

} // namespace olvex::json
