#include "api_response.h"

#include "core/error/failures.h"

namespace olvex {

QByteArray ApiResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject ApiResponse::object() const
{
    if (!data.isObject())
        throw DecodeError("Expected a JSON object in the response body");
    return data.toObject();
}

QJsonArray ApiResponse::array() const
{
    if (!data.isArray())
        throw DecodeError("Expected a JSON list in the response body");
    return data.toArray();
}

} // namespace olvex
