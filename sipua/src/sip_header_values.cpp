#include "sip_message.h"

#include "osip_support.h"

#include <QHash>
#include <QRegularExpression>

// Header values: URIs, name-addrs, challenges and sipfrag status lines; header names and tokens.
namespace olvex::sipua {

namespace {

const QHash<QString, QString> &compactForms()
{
    static const QHash<QString, QString> forms {
        { "a", "accept-contact" },
        { "b", "referred-by" },
        { "c", "content-type" },
        { "d", "request-disposition" },
        { "e", "content-encoding" },
        { "f", "from" },
        { "i", "call-id" },
        { "j", "reject-contact" },
        { "k", "supported" },
        { "l", "content-length" },
        { "m", "contact" },
        { "n", "identity-info" },
        { "o", "event" },
        { "r", "refer-to" },
        { "s", "subject" },
        { "t", "to" },
        { "u", "allow-events" },
        { "v", "via" },
        { "x", "session-expires" },
        { "y", "identity" },
    };
    return forms;
}

} // namespace

bool UriParts::hasParam(const QString &name) const
{
    for (const auto &param : params) {
        if (param.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<UriParts> parseUri(const QString &uri)
{
    ensureOsipReady();
    osip_uri_t *parsed = nullptr;
    osip_uri_init(&parsed);
    std::optional<UriParts> result;
    if (osip_uri_parse(parsed, uri.toUtf8().constData()) == OSIP_SUCCESS && parsed->scheme && parsed->host) {
        const QString scheme = fromOsip(parsed->scheme).toLower();
        if (scheme == QLatin1String("sip") || scheme == QLatin1String("sips")) {
            result = UriParts { scheme, fromOsip(parsed->username), fromOsip(parsed->host),
                fromOsip(parsed->port), genericParams(&parsed->url_params),
                osip_list_size(&parsed->url_headers) > 0 };
        }
    }
    osip_uri_free(parsed);
    return result;
}

QString NameAddr::param(const QString &name) const
{
    for (const auto &p : params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second.isNull() ? QStringLiteral("") : p.second;
    }
    return {};
}

void NameAddr::setParam(const QString &name, const QString &value)
{
    for (auto &p : params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    params.append({ name, value });
}

QString NameAddr::toString() const
{
    QString text;
    if (!displayName.isEmpty()) {
        QString escaped = displayName;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        text = QLatin1Char('"') + escaped + QLatin1String("\" ");
    }
    text += QLatin1Char('<') + uri + QLatin1Char('>');
    for (const auto &p : params)
        text += QLatin1Char(';') + p.first + (p.second.isEmpty() ? QString() : QLatin1Char('=') + p.second);
    return text;
}

std::optional<NameAddr> NameAddr::parse(const QString &text)
{
    ensureOsipReady();
    osip_from_t *from = nullptr;
    osip_from_init(&from);
    std::optional<NameAddr> result;
    if (osip_from_parse(from, text.toUtf8().constData()) == OSIP_SUCCESS && from->url)
        result = toNameAddr(from);
    osip_from_free(from);
    return result;
}

std::optional<AuthChallenge> parseAuthChallenge(const QString &headerValue)
{
    ensureOsipReady();
    osip_www_authenticate_t *header = nullptr;
    osip_www_authenticate_init(&header);
    std::optional<AuthChallenge> result;
    if (osip_www_authenticate_parse(header, headerValue.toUtf8().constData()) == OSIP_SUCCESS) {
        result = AuthChallenge { fromOsip(header->auth_type), unquote(fromOsip(header->realm)),
            unquote(fromOsip(header->nonce)), unquote(fromOsip(header->opaque)),
            unquote(fromOsip(header->algorithm)), unquote(fromOsip(header->qop_options)),
            unquote(fromOsip(header->stale)) };
    }
    osip_www_authenticate_free(header);
    return result;
}

std::optional<StatusLine> parseStatusLine(const QByteArray &sipfrag)
{
    static const QRegularExpression pattern(
        QStringLiteral("^SIP/2\\.0[ \\t]+([1-6][0-9]{2})[ \\t]*([^\\r\\n]*)"));
    const auto firstLine
        = QString::fromUtf8(sipfrag.left(sipfrag.indexOf('\n') < 0 ? sipfrag.size() : sipfrag.indexOf('\n')));
    const auto match = pattern.match(firstLine.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return StatusLine { match.captured(1).toInt(), firstLine.trimmed() };
}

QString canonicalHeaderName(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    return compactForms().value(lower, lower);
}

bool isToken(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9\\-.!%*_+`'~]+$"));
    return token.match(text).hasMatch();
}

QString headerSafe(const QString &text)
{
    QString clean = text;
    clean.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    return clean.trimmed();
}

} // namespace olvex::sipua
