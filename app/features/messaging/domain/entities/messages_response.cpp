/*
 * Reads one page of messages and its paging state from an answer body. MessagesResponse::fromJson
 * converts the rows, then passes the two pagination values to helpers that accept several JSON
 * types. Both helpers have an answer for a missing value, so a body without pagination reads as
 * the last page.
 */
#include "messages_response.h"

#include "core/json/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace olvex {

namespace {

// The server has sent the flag as a boolean, a number and a text.
bool readHasMore(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    // Case and outer spaces do not matter: " True " and "1" count as true, while "yes" does not.
    if (v.isString()) {
        const QString text = v.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1");
    }
    return false;
}

// Gives the cursor as text whatever its JSON type. Null and missing mean no cursor, but an empty
// string is kept as a cursor that is present.
std::optional<QString> readCursor(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Below this bound a double holds whole numbers exactly, so the cast loses nothing: 42.0
        // becomes "42".
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        // 17 significant digits are enough to get the same double back.
        return QString::number(d, 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

MessagesResponse MessagesResponse::fromJson(const QJsonValue &body)
{
    const QJsonObject root = json::asObject(body, QStringLiteral("body"));
    MessagesResponse page;
    page.messages = json::optionalList(root, QStringLiteral("data"), [](const QJsonValue &v) {
        return TimelineMessage::fromJson(json::asObject(v, QStringLiteral("data[]")));
    });
    // If pagination is missing or not an object, toObject gives an empty one, and the lookups
    // below yield undefined values.
    const QJsonObject pagination = root.value(QStringLiteral("pagination")).toObject();
    page.hasMore = readHasMore(pagination.value(QStringLiteral("has_more")));
    page.nextCursor = readCursor(pagination.value(QStringLiteral("next_cursor")));
    return page;
}

} // namespace olvex
