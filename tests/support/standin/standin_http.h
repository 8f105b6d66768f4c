#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>

#include <optional>
#include <utility>

namespace olvex::standin {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    QString fileName; // empty for a text field
    QByteArray contentType; // empty when the part has none
    QByteArray data;
};

// A request as the stand-in received it (and as its log keeps it).
struct Request {
    QByteArray method;
    QString path;
    QUrl url;
    QString rawQuery; // exactly as sent
    QList<std::pair<QString, QString>> query; // decoded like a form: "+" is a blank
    HeaderList headers;
    QByteArray body;
    QHash<QString, QString> args; // the "{name}" segments of the matched route
    std::chrono::steady_clock::time_point receivedAt {}; // when it was read whole

    QByteArray header(QByteArrayView name) const;
    std::optional<QString> queryValue(const QString &key) const;
    // The bearer token of the "Authorization" header, if any.
    std::optional<QString> bearerToken() const;
    // The body as a JSON object; empty when it is not one.
    QJsonObject json() const;
    bool isMultipart() const;
    QList<FormPart> formParts() const;
};

// An answer. Build it with the helpers; `raw` bodies go out as they are.
struct Reply {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    // A body of this many filler bytes, written as fast as the client reads them (in place of
    // `body`), for clients that must give up on an oversized answer.
    std::optional<qint64> streamed;
    bool declaresLength = true;

    static Reply json(const QJsonValue &value, int status = 200);
    static Reply noContent();
    static Reply text(const QByteArray &text, int status = 200, const QByteArray &contentType = "text/plain");
    static Reply bytes(const QByteArray &data, const QByteArray &contentType, int status = 200);
    // `size` bytes streamed, with a Content-Length saying so, or without one (the end of the
    // body is the end of the connection).
    static Reply stream(qint64 size, const QByteArray &contentType, bool declareLength = true);
    // The service's error shape: {"message": text}.
    static Reply error(int status, const QString &message);
    static Reply unauthenticated() { return error(401, QStringLiteral("Unauthenticated.")); }
    static Reply notFound() { return error(404, QStringLiteral("Not found.")); }
    // A 422 with the service's validation shape: {"message", "errors": {field: [text]}}.
    static Reply validation(const QString &field, const QString &message);

    Reply &withHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(QByteArrayView name) const;
};

} // namespace olvex::standin
