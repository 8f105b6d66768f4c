/*
 * Gives access to an answer's headers by name and to its decoded JSON as the type the caller
 * expects.
 */
#include "api_response.h"

#include "core/json/json_reader.h"

namespace olvex {

QByteArray ApiResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        // The first match wins when a header occurs more than once.
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject ApiResponse::object() const
{
    return json::asObject(data, QStringLiteral("response body"));
}

QJsonArray ApiResponse::array() const
{
    return json::asArray(data, QStringLiteral("response body"));
}

} // namespace olvex
