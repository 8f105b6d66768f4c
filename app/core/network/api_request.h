#pragma once

#include "core/json/ordered_json_object.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace olvex {

// One part of a multipart form: a text field, or a file part when `fileName` is set.
// An empty `contentType` leaves the part without a content type of its own.
struct MultipartField {
    QString name;
    QByteArray data;
    QString fileName;
    QString contentType;

    static MultipartField text(QString name, const QString &value)
    {
        return { std::move(name), value.toUtf8(), {}, {} };
    }
    static MultipartField file(QString name, QString fileName, QByteArray bytes, QString contentType = {})
    {
        return { std::move(name), std::move(bytes), std::move(fileName), std::move(contentType) };
    }
    bool isFile() const { return !fileName.isEmpty(); }
};

// A multipart form, kept as plain values so that a repeated request can encode it again.
struct MultipartBody {
    QList<MultipartField> fields;
};

// No body, a JSON value (sent as "application/json"), a multipart form, or a JSON object
// whose members go out in their own order.
using ApiBody = std::variant<std::monostate, QJsonValue, MultipartBody, OrderedJsonObject>;

// Query parameters in the order they are sent.
using ApiQuery = QList<std::pair<QString, QString>>;

// A request as it passes the interceptor chain; kept whole so that it can be sent again.
struct ApiRequest {
    QByteArray method;
    QString path;
    ApiQuery query;
    ApiBody body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // When set, the request is aborted (a "cancel" failure) as soon as this object is gone.
    std::optional<QPointer<QObject>> cancelWith {};
    // A larger answer fails as soon as that shows; no JSON answer of the API comes near it.
    qint64 maxResponseBytes = defaultMaxResponseBytes;
    // False: a successful answer's JSON stays in `body` for the caller to decode off the UI
    // thread (`data` stays null); a failure's is decoded as always.
    bool decodeJson = true;

    static constexpr qint64 defaultMaxResponseBytes = 10 * 1024 * 1024;

    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
    QByteArray header(const QByteArray &name) const;
};

} // namespace olvex
