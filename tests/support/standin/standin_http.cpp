/*
 * Turns the raw bytes of a received request into the values that route handlers ask for, and
 * builds the answers they give back. Request parses on demand: nothing is cached, so each call of
 * json() or formParts() goes through the body again. Both header() methods share one
 * case-insensitive lookup, and the multipart parser uses it to find its boundary. On the Reply
 * side, error() and validation() end in json(), and stream() starts from bytes().
 */
#include "standin_http.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace olvex::standin {

namespace {

// The first header of that name wins. A missing header and one with an empty value both come back
// as an empty array.
QByteArray headerOf(const HeaderList &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Reads one parameter of a header such as `form-data; name="file"; filename="a.wav"`. Only a
// lower-cased copy is compared, so `name` must be given in lower case while the value keeps its
// own case. The '=' is part of the prefix, so "name" does not match a longer parameter that merely
// begins with it.
QByteArray parameter(const QByteArray &header, const QByteArray &name)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        if (!piece.toLower().startsWith(name + '='))
            continue;
        QByteArray value = piece.mid(name.size() + 1);
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

QByteArray Request::header(QByteArrayView name) const
{
    return headerOf(headers, name);
}

// An absent key gives nullopt, while a key sent with no value gives an empty string. Of repeated
// keys the first counts.
std::optional<QString> Request::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

std::optional<QString> Request::bearerToken() const
{
    const QByteArray value = header("Authorization");
    if (!value.startsWith("Bearer "))
        return std::nullopt;
    // 7 is the length of "Bearer " with its blank.
    return QString::fromUtf8(value.mid(7));
}

QJsonObject Request::json() const
{
    // A body that does not parse gives a null document, and object() of that, or of an array, is
    // empty.
    return QJsonDocument::fromJson(body).object();
}

bool Request::isMultipart() const
{
    return header("Content-Type").toLower().startsWith("multipart/form-data");
}

QList<FormPart> Request::formParts() const
{
    QList<FormPart> parts;
    const QByteArray boundary = parameter(header("Content-Type"), "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes straight after the delimiter mark the end of the whole body.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF after the delimiter
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos, next - pos);
        // The first blank line separates the part's headers from its data. Without one the whole
        // chunk is read as headers and the data stays empty.
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        FormPart part;
        const QByteArray head = split < 0 ? chunk : chunk.left(split);
        part.data = split < 0 ? QByteArray() : chunk.mid(split + 4);
        // Splitting at '\n' leaves a '\r' at the end of a line, which trimmed() takes off below.
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(parameter(value, "name"));
                part.fileName = QString::fromUtf8(parameter(value, "filename"));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        parts.append(part);
        // Steps over the CRLF only, so pos is at the delimiter again, as the top of the loop
        // expects.
        pos = next + 2;
    }
    return parts;
}

Reply Reply::json(const QJsonValue &value, int status)
{
    // QJsonDocument holds only an object or an array. Any other value is wrapped in an array and
    // the brackets are cut off again: true becomes [true] and then true.
    QByteArray body;
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        body = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    return Reply { status, { { "Content-Type", "application/json" } }, body };
}

Reply Reply::noContent()
{
    return Reply { 204, {}, {} };
}

Reply Reply::text(const QByteArray &text, int status, const QByteArray &contentType)
{
    return Reply { status, { { "Content-Type", contentType } }, text };
}

Reply Reply::bytes(const QByteArray &data, const QByteArray &contentType, int status)
{
    return Reply { status, { { "Content-Type", contentType } }, data };
}

Reply Reply::stream(qint64 size, const QByteArray &contentType, bool declareLength)
{
    Reply reply = bytes({}, contentType);
    reply.streamed = size;
    reply.declaresLength = declareLength;
    return reply;
}

Reply Reply::error(int status, const QString &message)
{
    return json(QJsonObject { { "message", message } }, status);
}

Reply Reply::validation(const QString &field, const QString &message)
{
    return json(QJsonObject { { "message", message },
                    { "errors", QJsonObject { { field, QJsonArray { message } } } } },
        422);
}

Reply &Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appends without replacing, so for a name that is already there header() still returns the
    // earlier value.
    headers.append({ name, value });
    return *this;
}

QByteArray Reply::header(QByteArrayView name) const
{
    return headerOf(headers, name);
}

} // namespace olvex::standin
