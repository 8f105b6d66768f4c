#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cmath>
#include <optional>
#include <stdexcept>

// Strict readers for server JSON: a missing required key, null where a value is required, or a
// wrong type raises JsonError with a message naming the key, so no partial value is ever built.
// Null counts as absent for optional keys.
namespace olvex::json {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &message);

// Absent and null are both "no value".
inline bool isAbsent(const QJsonObject &o, const QString &key)
{
    const auto v = o.value(key);
    return v.isUndefined() || v.isNull();
}

QJsonObject asObject(const QJsonValue &value, const QString &what);
QJsonArray asArray(const QJsonValue &value, const QString &what);

QString requireString(const QJsonObject &o, const QString &key);
std::optional<QString> optionalString(const QJsonObject &o, const QString &key);

// Any JSON number, truncated toward zero.
qint64 requireInt(const QJsonObject &o, const QString &key);
std::optional<qint64> optionalInt(const QJsonObject &o, const QString &key);

double requireDouble(const QJsonObject &o, const QString &key);
std::optional<double> optionalDouble(const QJsonObject &o, const QString &key);

bool requireBool(const QJsonObject &o, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &o, const QString &key);

// ISO 8601 date-times ("Z", offsets or none; fractions of any length).
QDateTime requireDate(const QJsonObject &o, const QString &key);
std::optional<QDateTime> optionalDate(const QJsonObject &o, const QString &key);
std::optional<QDateTime> parseDate(const QString &text);

QJsonObject requireObject(const QJsonObject &o, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &key);

// Reads every element with `read`; one bad element fails the whole list.
template <class Read> auto readList(const QJsonArray &array, Read read) -> QList<decltype(read(QJsonValue()))>
{
    QList<decltype(read(QJsonValue()))> out;
    out.reserve(array.size());
    for (const QJsonValue &element : array)
        out.append(read(element));
    return out;
}

template <class Read> auto requireList(const QJsonObject &o, const QString &key, Read read)
{
    return readList(asArray(o.value(key), key), read);
}

// Absent or null gives an empty list.
template <class Read> auto optionalList(const QJsonObject &o, const QString &key, Read read)
{
    if (isAbsent(o, key))
        return decltype(readList(QJsonArray(), read))();
    return readList(asArray(o.value(key), key), read);
}

// Writers for the optional fields of a record.
inline QJsonValue toJson(const std::optional<QString> &v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}
inline QJsonValue toJson(const std::optional<qint64> &v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}
inline QJsonValue toJson(const std::optional<bool> &v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}
QJsonValue toJson(const std::optional<QDateTime> &v);
QString dateText(const QDateTime &dt);

} // namespace olvex::json
