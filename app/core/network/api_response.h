#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

namespace olvex {

// One answer of the REST API. `data` is the decoded body when the server declared JSON
// (null for an empty body); `body` always holds the raw bytes (text, audio, ...).
struct ApiResponse {
    int statusCode = 0;
    QString statusMessage;
    QList<QNetworkReply::RawHeaderPair> headers;
    QJsonValue data;
    QByteArray body;
    QUrl url; // after redirects

    // The value of a header (case-insensitive name), empty when absent.
    QByteArray header(QByteArrayView name) const;
    // `data` as an object; throws json::JsonError when it is something else.
    QJsonObject object() const;
    // `data` as a list; throws json::JsonError when it is something else.
    QJsonArray array() const;
};

} // namespace olvex
