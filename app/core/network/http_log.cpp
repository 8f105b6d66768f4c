/*
 * Writes the traffic of the REST client to one logging category: a summary line at info level for
 * each request, response and failure, and headers and bodies at debug level. Headers and JSON pass
 * through masking before they are printed. The level is checked before text is built, so a
 * disabled level costs little. shownUrl() also supplies the URL in HttpFailure::what(), so a
 * change to it shows outside this log.
 */
#include "http_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace olvex {

#ifdef NDEBUG
// Release builds start at info level, which leaves out headers and bodies unless a logging rule
// enables debug for this category.
Q_LOGGING_CATEGORY(olvexHttp, "olvex.http", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(olvexHttp, "olvex.http")
#endif

namespace {

const QString tag = QStringLiteral("[HTTP]");

void info(const QString &line)
{
    qCInfo(olvexHttp).noquote() << tag << line;
}

void detail(const QString &text)
{
    if (!olvexHttp().isDebugEnabled())
        return;
    // Split so that each line of an indented body carries the tag and can be filtered by it.
    for (const QString &line : text.split('\n'))
        qCDebug(olvexHttp).noquote() << tag << line;
}

// Cookies and proxy credentials are credentials too.
bool isSecretHeader(const QByteArray &name)
{
    for (const char *secret : { "Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie" }) {
        if (name.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString maskedHeader(const QByteArray &name, const QByteArray &value)
{
    // The header name stays visible either way, so the log still shows that a credential was sent.
    const bool secret = isSecretHeader(name);
    return QString::fromLatin1(name) + ": "
        + (secret ? QString::fromLatin1(HttpLog::mask) : QString::fromUtf8(value));
}

QString jsonText(const QJsonValue &value)
{
    // Masking happens here, so a caller can pass the raw value.
    const QJsonValue safe = HttpLog::masked(value);
    if (safe.isObject())
        return QString::fromUtf8(QJsonDocument(safe.toObject()).toJson(QJsonDocument::Indented)).trimmed();
    if (safe.isArray())
        return QString::fromUtf8(QJsonDocument(safe.toArray()).toJson(QJsonDocument::Indented)).trimmed();
    // QJsonDocument holds only objects and arrays, so a bare string, number or boolean is printed
    // as plain text; null gives an empty text.
    return safe.toVariant().toString();
}

// A body not decoded here: JSON that did not parse, or that its caller decodes, cannot be
// masked, so only its size is shown; binary bodies (audio) likewise.
QString plainBodyText(const ApiResponse &response)
{
    // Lower-cased because media types are case-insensitive: "Application/JSON" must meet the check
    // for "json" too.
    const QByteArray type = response.header("Content-Type").toLower();
    if (type.contains("json"))
        return QStringLiteral("<%1 bytes of JSON not decoded here>").arg(response.body.size());
    // A body without a declared type is shown as text; one of 2048 bytes declared as "audio/mpeg"
    // appears as "<2048 bytes>".
    if (type.isEmpty() || type.startsWith("text/") || type.contains("xml"))
        return QString::fromUtf8(response.body);
    return QStringLiteral("<%1 bytes>").arg(response.body.size());
}

QString bodyText(const ApiBody &body)
{
    if (const auto *json = std::get_if<QJsonValue>(&body))
        return jsonText(*json);
    // Converted only for the log; the members may be listed in another order than the one in which
    // they are sent.
    if (const auto *ordered = std::get_if<OrderedJsonObject>(&body))
        return jsonText(ordered->toObject());
    if (const auto *form = std::get_if<MultipartBody>(&body)) {
        QStringList lines;
        for (const MultipartField &field : form->fields) {
            // A file part is described by name and size, never by its content.
            if (field.isFile())
                lines << QStringLiteral("%1: file \"%2\", %3 bytes")
                             .arg(field.name, field.fileName)
                             .arg(field.data.size());
            else
                lines << field.name + ": "
                        + (HttpLog::isSecretMember(field.name) ? QString::fromLatin1(HttpLog::mask)
                                                               : QString::fromUtf8(field.data));
        }
        return lines.join('\n');
    }
    // No body gives an empty text, which request() takes as nothing to print.
    return {};
}

void responseDetail(const ApiResponse &response)
{
    // A masked, indented copy of a large answer costs more than reading it.
    if (!olvexHttp().isDebugEnabled())
        return;
    QStringList lines;
    for (const auto &[name, value] : response.headers)
        lines << maskedHeader(name, value);
    detail(lines.join('\n'));
    // Decoded JSON is preferred because it can be masked; the raw body is the fallback when `data`
    // is null.
    if (!response.data.isNull())
        detail(jsonText(response.data));
    else if (!response.body.isEmpty())
        detail(plainBodyText(response));
}

} // namespace

// Keeps the names of the query parameters and masks their values: "?q=anna&page=2" still shows
// that q and page were sent, but neither value.
QString HttpLog::shownUrl(const QUrl &url)
{
    if (!url.hasQuery())
        return url.toString();
    QStringList pairs;
    // The encoded form is needed for the split: an "&" inside a value is still "%26" there, so the
    // cuts fall only between pairs.
    for (const QString &pair : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // A parameter without "=" counts as a bare name and gets a masked value as well.
        pairs << (eq < 0 ? pair : pair.left(eq)) + QLatin1Char('=') + QLatin1String(mask);
    }
    QUrl bare = url;
    // A null query removes the "?" too, so the one added below is the only one.
    bare.setQuery(QString());
    return bare.toString() + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

// Decides for JSON members and for multipart text fields alike; a new secret field has to be added
// to this list to be hidden in both.
bool HttpLog::isSecretMember(QStringView name)
{
    static const QStringList secrets = { QStringLiteral("password"), QStringLiteral("password_confirmation"),
        QStringLiteral("current_password"), QStringLiteral("token"), QStringLiteral("refresh_token"),
        QStringLiteral("credential") };
    return secrets.contains(name);
}

// Works on copies, so the caller's value stays unchanged, and descends to any depth:
// {"user":{"token":"x","id":3}} loses the token but keeps the id.
QJsonValue HttpLog::masked(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        // A secret name hides its whole value, even an object or a list, without looking inside.
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value()
                = isSecretMember(it.key()) ? QJsonValue(QString::fromLatin1(mask)) : masked(it.value());
        return object;
    }
    if (value.isArray()) {
        QJsonArray list = value.toArray();
        for (auto it = list.begin(); it != list.end(); ++it)
            *it = masked(*it);
        return list;
    }
    // A bare value has no name to judge it by and is returned as it is.
    return value;
}

void HttpLog::request(const ApiRequest &request, const QUrl &url, std::chrono::milliseconds timeout)
{
    if (!olvexHttp().isInfoEnabled())
        return;
    info(QStringLiteral("--> %1 %2").arg(QString::fromLatin1(request.method), shownUrl(url)));
    if (!olvexHttp().isDebugEnabled())
        return;
    QStringList lines;
    // The one configured timeout serves as both the connect and the receive limit, hence the same
    // number twice.
    lines << QStringLiteral("uri: ") + url.toString() << QStringLiteral("responseType: json")
          << QStringLiteral("followRedirects: same origin only")
          << QStringLiteral("persistentConnection: true")
          << QStringLiteral("connectTimeout: %1 ms").arg(timeout.count())
          << QStringLiteral("sendTimeout: none")
          << QStringLiteral("receiveTimeout: %1 ms").arg(timeout.count());
    for (const auto &[name, value] : request.headers)
        lines << maskedHeader(name, value);
    detail(lines.join('\n'));
    const QString body = bodyText(request.body);
    if (!body.isEmpty())
        detail(body);
}

void HttpLog::response(const ApiResponse &response)
{
    if (!olvexHttp().isInfoEnabled())
        return;
    // Shows the response's own URL, which after a redirect can differ from the one logged with the
    // request.
    info(QStringLiteral("<-- %1 %2 %3")
             .arg(response.statusCode)
             .arg(response.statusMessage, shownUrl(response.url)));
    responseDetail(response);
}

void HttpLog::failure(const HttpFailure &failure)
{
    if (!olvexHttp().isInfoEnabled())
        return;
    // The URL is masked here as well, since the failure stores it in full.
    info(QStringLiteral("<-- failed %1: %2").arg(shownUrl(QUrl(failure.uri())), failure.message()));
    // Without an answer, as after a time-out, the summary line is all there is to log.
    if (failure.response())
        responseDetail(*failure.response());
}

} // namespace olvex
