#include "sip_message.h"

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

#include <QHash>
#include <QRegularExpression>

#include <mutex>

namespace olvex::sipua {

namespace {

void ensureOsipReady()
{
    // The parser tables are global; osip's own traces would duplicate our log line for a bad message.
    static std::once_flag once;
    std::call_once(once, [] {
        osip_trace_initialize_func(
            TRACE_LEVEL0, [](const char *, int, osip_trace_level_t, const char *, va_list) {});
        for (int level = TRACE_LEVEL0; level < END_TRACE_LEVEL; ++level)
            osip_trace_disable_level(static_cast<osip_trace_level_t>(level));
        parser_init();
    });
}

QString fromOsip(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString takeOsip(char *text)
{
    QString result = fromOsip(text);
    osip_free(text);
    return result;
}

char *toOsip(const QString &text)
{
    return osip_strdup(text.toUtf8().constData());
}

QString unquote(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('"')) || !t.endsWith(QLatin1Char('"')))
        return t;
    QString result;
    for (qsizetype i = 1; i < t.size() - 1; ++i) {
        if (t[i] == QLatin1Char('\\') && i + 1 < t.size() - 1)
            ++i;
        result.append(t[i]);
    }
    return result;
}

SipParams genericParams(osip_list_t *list)
{
    SipParams params;
    for (int i = 0; i < osip_list_size(list); ++i) {
        auto *param = static_cast<osip_generic_param_t *>(osip_list_get(list, i));
        params.append({ fromOsip(param->gname), fromOsip(param->gvalue) });
    }
    return params;
}

template <class T> QStringList printList(const osip_list_t *list, int (*print)(const T *, char **))
{
    QStringList values;
    for (int i = 0; i < osip_list_size(list); ++i) {
        char *text = nullptr;
        if (print(static_cast<const T *>(osip_list_get(list, i)), &text) == OSIP_SUCCESS)
            values.append(takeOsip(text));
    }
    return values;
}

template <class T> QStringList printOne(const T *header, int (*print)(const T *, char **))
{
    char *text = nullptr;
    if (!header || print(header, &text) != OSIP_SUCCESS)
        return {};
    return { takeOsip(text) };
}

template <class T> void freeList(osip_list_t *list, void (*release)(T *))
{
    osip_list_special_free(list, reinterpret_cast<void (*)(void *)>(release));
}

NameAddr toNameAddr(const osip_from_t *from)
{
    NameAddr result;
    result.displayName = unquote(fromOsip(from->displayname));
    if (from->url) {
        char *uri = nullptr;
        if (osip_uri_to_str(from->url, &uri) == OSIP_SUCCESS)
            result.uri = takeOsip(uri);
    }
    result.params = genericParams(const_cast<osip_list_t *>(&from->gen_params));
    return result;
}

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

using HeaderPrinter = QStringList (*)(osip_message_t *);

// Headers osip parses into structures of their own (the rest it keeps as text).
const QHash<QString, HeaderPrinter> &parsedHeaders()
{
    static const QHash<QString, HeaderPrinter> printers {
        { "via", [](osip_message_t *m) { return printList<osip_via_t>(&m->vias, osip_via_to_str); } },
        { "from", [](osip_message_t *m) { return printOne<osip_from_t>(m->from, osip_from_to_str); } },
        { "to", [](osip_message_t *m) { return printOne<osip_to_t>(m->to, osip_from_to_str); } },
        { "call-id",
            [](osip_message_t *m) { return printOne<osip_call_id_t>(m->call_id, osip_call_id_to_str); } },
        { "cseq", [](osip_message_t *m) { return printOne<osip_cseq_t>(m->cseq, osip_cseq_to_str); } },
        { "contact",
            [](osip_message_t *m) { return printList<osip_contact_t>(&m->contacts, osip_from_to_str); } },
        { "route", [](osip_message_t *m) { return printList<osip_route_t>(&m->routes, osip_from_to_str); } },
        { "record-route",
            [](osip_message_t *m) {
                return printList<osip_record_route_t>(&m->record_routes, osip_from_to_str);
            } },
        { "content-type",
            [](osip_message_t *m) {
                return printOne<osip_content_type_t>(m->content_type, osip_content_type_to_str);
            } },
        { "content-length",
            [](osip_message_t *m) {
                return printOne<osip_content_length_t>(m->content_length, osip_content_length_to_str);
            } },
        { "mime-version",
            [](osip_message_t *m) {
                return printOne<osip_content_length_t>(m->mime_version, osip_content_length_to_str);
            } },
        { "www-authenticate",
            [](osip_message_t *m) {
                return printList<osip_www_authenticate_t>(
                    &m->www_authenticates, osip_www_authenticate_to_str);
            } },
        { "proxy-authenticate",
            [](osip_message_t *m) {
                return printList<osip_www_authenticate_t>(
                    &m->proxy_authenticates, osip_www_authenticate_to_str);
            } },
        { "authorization",
            [](osip_message_t *m) {
                return printList<osip_authorization_t>(&m->authorizations, osip_authorization_to_str);
            } },
        { "proxy-authorization",
            [](osip_message_t *m) {
                return printList<osip_authorization_t>(&m->proxy_authorizations, osip_authorization_to_str);
            } },
        { "accept",
            [](osip_message_t *m) {
                return printList<osip_content_type_t>(&m->accepts, osip_content_type_to_str);
            } },
        { "accept-encoding",
            [](osip_message_t *m) {
                return printList<osip_accept_encoding_t>(&m->accept_encodings, osip_accept_encoding_to_str);
            } },
        { "accept-language",
            [](osip_message_t *m) {
                return printList<osip_accept_encoding_t>(&m->accept_languages, osip_accept_encoding_to_str);
            } },
        { "alert-info",
            [](osip_message_t *m) {
                return printList<osip_call_info_t>(&m->alert_infos, osip_call_info_to_str);
            } },
        { "error-info",
            [](osip_message_t *m) {
                return printList<osip_call_info_t>(&m->error_infos, osip_call_info_to_str);
            } },
        { "call-info",
            [](osip_message_t *m) {
                return printList<osip_call_info_t>(&m->call_infos, osip_call_info_to_str);
            } },
        { "allow",
            [](osip_message_t *m) {
                return printList<osip_content_length_t>(&m->allows, osip_content_length_to_str);
            } },
        { "content-encoding",
            [](osip_message_t *m) {
                return printList<osip_content_length_t>(&m->content_encodings, osip_content_length_to_str);
            } },
        { "authentication-info",
            [](osip_message_t *m) {
                return printList<osip_authentication_info_t>(
                    &m->authentication_infos, osip_authentication_info_to_str);
            } },
        { "proxy-authentication-info",
            [](osip_message_t *m) {
                return printList<osip_authentication_info_t>(
                    &m->proxy_authentication_infos, osip_authentication_info_to_str);
            } },
    };
    return printers;
}

// Headers that osip itself relies on, so they must be added through its parser.
bool mustBeParsed(const QString &canonical)
{
    static const QStringList names { "via", "from", "to", "call-id", "cseq", "contact", "route",
        "record-route", "content-type", "content-length", "mime-version", "www-authenticate",
        "proxy-authenticate", "authorization", "proxy-authorization" };
    return names.contains(canonical);
}

// How headers are usually spelled; osip prints every name it stores as text capitalised on its first letter
// only.
const QHash<QString, QString> &standardSpellings()
{
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> table;
        for (const char *name : { "Accept", "Alert-Info", "Allow", "Allow-Events", "Call-ID", "Call-Info",
                 "Content-Disposition", "Content-Encoding", "Content-Length", "Content-Type", "CSeq", "Date",
                 "Error-Info", "Event", "Expires", "Max-Forwards", "Min-Expires", "Min-SE", "Organization",
                 "P-Asserted-Identity", "Priority", "Reason", "Refer-To", "Referred-By", "Replaces",
                 "Require", "Retry-After", "Server", "Session-Expires", "Subject", "Subscription-State",
                 "Supported", "Timestamp", "Unsupported", "User-Agent", "Warning" })
            table.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(name));
        return table;
    }();
    return spellings;
}

// The start line alone, strictly: single spaces, a token method, a status code of three digits.
bool hasStrictStartLine(const QByteArray &data)
{
    static const QRegularExpression request(
        QStringLiteral("^[A-Za-z0-9\\-.!%*_+`'~]+ [^ \\t]+ SIP/[0-9]+\\.[0-9]+$"));
    static const QRegularExpression response(
        QStringLiteral("^SIP/[0-9]+\\.[0-9]+ [1-6][0-9]{2}( [^\\r\\n]*)?$"));
    const qsizetype end = data.indexOf("\r\n");
    const QString line = QString::fromUtf8(data.left(end < 0 ? data.size() : end));
    return (line.startsWith(QLatin1String("SIP/")) ? response : request).match(line).hasMatch();
}

bool isContentLengthLine(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(colon).trimmed().toLower();
    return colon > 0 && (name == "content-length" || name == "l") && !line.startsWith(' ')
        && !line.startsWith('\t');
}

// A head (ending in the empty line) without its Content-Length lines.
QByteArray withoutContentLength(const QByteArray &head)
{
    QByteArrayList lines = head.split('\n');
    lines.removeIf(isContentLengthLine);
    return lines.join('\n');
}

// The body as the one Content-Length gives it (the rest of the message when there is none: one WebSocket
// message is one SIP message). None when the length is not one plain number that fits in what arrived.
std::optional<QByteArray> framedBody(const QByteArray &data)
{
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return QByteArray();
    const QByteArray rest = data.mid(headEnd + 4);
    std::optional<qsizetype> length;
    for (const QByteArray &line : data.left(headEnd).split('\n')) {
        if (!isContentLengthLine(line))
            continue;
        const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
        bool ok = !value.isEmpty();
        for (char c : value)
            ok = ok && c >= '0' && c <= '9';
        const qsizetype parsed = ok && value.size() < 10 ? value.toLongLong() : -1;
        if (length || parsed < 0 || parsed > rest.size())
            return std::nullopt;
        length = parsed;
    }
    return length ? rest.left(*length) : rest;
}

osip_via_t *topVia(osip_message *message)
{
    return static_cast<osip_via_t *>(osip_list_get(&message->vias, 0));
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

void SipMessage::Deleter::operator()(osip_message *message) const
{
    osip_message_free(message);
}

SipMessage::SipMessage(osip_message *message)
    : m_message(message)
{
}
SipMessage::SipMessage(SipMessage &&) noexcept = default;
SipMessage &SipMessage::operator=(SipMessage &&) noexcept = default;
SipMessage::~SipMessage() = default;

SipMessage SipMessage::clone() const
{
    osip_message_t *copy = nullptr;
    osip_message_clone(m_message.get(), &copy);
    SipMessage result(copy);
    result.m_spellings = m_spellings;
    result.m_body = m_body;
    return result;
}

std::optional<SipMessage> SipMessage::parse(const QByteArray &data)
{
    ensureOsipReady();
    if (!hasStrictStartLine(data))
        return std::nullopt;
    std::optional<QByteArray> body = framedBody(data);
    if (!body)
        return std::nullopt;
    osip_message_t *message = nullptr;
    if (osip_message_init(&message) != OSIP_SUCCESS)
        return std::nullopt;
    SipMessage result(message);
    // osip reads C strings: a NUL that a quoted string escapes (legal there) would end the header early.
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    QByteArray text = data;
    if (headEnd > 0)
        text.replace(0, headEnd, data.left(headEnd).replace(QByteArray("\\\0", 2), QByteArray("\\ ")));
    // osip reads only the head, without the length of a body it is not given: its MIME reader of multipart
    // bodies leaks on parts it finds odd (two Content-Type headers), and we keep the body as it came anyway.
    if (headEnd > 0)
        text = withoutContentLength(text.left(headEnd + 4));
    if (osip_message_parse(message, text.constData(), size_t(text.size())) != OSIP_SUCCESS)
        return std::nullopt;
    if (!MSG_IS_REQUEST(message) && !MSG_IS_RESPONSE(message))
        return std::nullopt;
    // Seeing no body, osip put in a length of 0; the body framed above is what the message carries.
    osip_content_length_free(message->content_length);
    message->content_length = nullptr;
    if (osip_message_set_content_length(message, QByteArray::number(body->size()).constData())
        != OSIP_SUCCESS)
        return std::nullopt;
    if (!body->isEmpty())
        osip_message_set_body(message, body->constData(), size_t(body->size()));
    result.m_body = std::move(*body);
    return result;
}

std::optional<SipMessage> SipMessage::request(const QString &method, const QString &requestUri)
{
    ensureOsipReady();
    if (!isToken(method))
        return std::nullopt;
    osip_uri_t *uri = nullptr;
    osip_uri_init(&uri);
    if (osip_uri_parse(uri, requestUri.toUtf8().constData()) != OSIP_SUCCESS || !uri->host) {
        osip_uri_free(uri);
        return std::nullopt;
    }
    osip_message_t *message = nullptr;
    osip_message_init(&message);
    osip_message_set_method(message, toOsip(method));
    osip_message_set_version(message, osip_strdup("SIP/2.0"));
    osip_message_set_uri(message, uri);
    return SipMessage(message);
}

SipMessage SipMessage::response(const SipMessage &request, int statusCode, const QString &reasonPhrase)
{
    ensureOsipReady();
    const osip_message_t *req = request.m_message.get();
    osip_message_t *message = nullptr;
    osip_message_init(&message);
    osip_message_set_version(message, osip_strdup("SIP/2.0"));
    osip_message_set_status_code(message, statusCode);
    osip_message_set_reason_phrase(message, toOsip(reasonPhrase));
    for (int i = 0; i < osip_list_size(&req->vias); ++i) {
        osip_via_t *via = nullptr;
        osip_via_clone(static_cast<osip_via_t *>(osip_list_get(&req->vias, i)), &via);
        osip_list_add(&message->vias, via, -1);
    }
    if (req->from)
        osip_from_clone(req->from, &message->from);
    if (req->to)
        osip_to_clone(req->to, &message->to);
    if (req->call_id)
        osip_call_id_clone(req->call_id, &message->call_id);
    if (req->cseq)
        osip_cseq_clone(req->cseq, &message->cseq);
    return SipMessage(message);
}

std::optional<SipMessage> SipMessage::responseToUnparsed(
    const QByteArray &data, int statusCode, const QString &reasonPhrase)
{
    ensureOsipReady();
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    QByteArrayList lines = data.left(headEnd < 0 ? data.size() : headEnd).split('\n');
    if (lines.isEmpty() || lines.first().startsWith("SIP/"))
        return std::nullopt;
    // Unfold continuation lines; drop the line ends.
    QByteArrayList headers;
    for (const QByteArray &raw : lines.mid(1)) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.isEmpty())
            headers.last() += ' ' + line.trimmed();
        else
            headers.append(line);
    }
    osip_message_t *message = nullptr;
    osip_message_init(&message);
    SipMessage response(message);
    osip_message_set_version(message, osip_strdup("SIP/2.0"));
    osip_message_set_status_code(message, statusCode);
    osip_message_set_reason_phrase(message, toOsip(reasonPhrase));
    static const QStringList wanted { "via", "from", "to", "call-id", "cseq" };
    QStringList taken;
    for (const QByteArray &line : std::as_const(headers)) {
        const qsizetype colon = line.indexOf(':');
        const QString name = canonicalHeaderName(QString::fromUtf8(line.left(colon)));
        QByteArray value = line.mid(colon + 1).trimmed();
        if (colon <= 0 || !wanted.contains(name) || (name != QLatin1String("via") && taken.contains(name))
            || headerSafe(QString::fromUtf8(value)) != QString::fromUtf8(value))
            continue;
        const QByteArray hname = name.toLatin1();
        if (osip_message_set_multiple_header(message, const_cast<char *>(hname.constData()), value.data())
            == OSIP_SUCCESS)
            taken.append(name);
    }
    if (!taken.contains(QLatin1String("via")) || !message->cseq)
        return std::nullopt;
    return response;
}

QByteArray SipMessage::toBytes() const
{
    osip_message_force_update(m_message.get());
    char *text = nullptr;
    size_t length = 0;
    if (osip_message_to_str(m_message.get(), &text, &length) != OSIP_SUCCESS)
        return {};
    QByteArray bytes(text, qsizetype(length));
    osip_free(text);
    // Header names as given (an "X-Outbound-CallerID" stays so), else in their usual spelling.
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return bytes;
    QByteArrayList lines = bytes.left(headEnd).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        const QString name = QString::fromLatin1(lines[i].left(colon)).toLower();
        QString spelled = m_spellings.value(name);
        if (spelled.isEmpty())
            spelled = standardSpellings().value(name);
        if (colon > 0 && !spelled.isEmpty())
            lines[i] = spelled.toLatin1() + lines[i].mid(colon);
        // osip wraps a multipart body in boundaries of its own: the body goes out as it is kept.
        if (isContentLengthLine(lines[i]))
            lines[i] = "Content-Length: " + QByteArray::number(m_body.size())
                + (lines[i].endsWith('\r') ? "\r" : "");
    }
    return lines.join('\n') + "\r\n\r\n" + m_body;
}

bool SipMessage::isRequest() const
{
    return MSG_IS_REQUEST(m_message.get());
}

QString SipMessage::version() const
{
    return fromOsip(m_message->sip_version);
}

QString SipMessage::method() const
{
    return fromOsip(m_message->sip_method);
}

int SipMessage::statusCode() const
{
    return m_message->status_code;
}

QString SipMessage::reasonPhrase() const
{
    return fromOsip(m_message->reason_phrase);
}

QString SipMessage::requestUri() const
{
    char *text = nullptr;
    if (!m_message->req_uri || osip_uri_to_str(m_message->req_uri, &text) != OSIP_SUCCESS)
        return {};
    return takeOsip(text);
}

QString SipMessage::header(const QString &name) const
{
    const QStringList values = headerValues(name);
    return values.isEmpty() ? QString() : values.first();
}

QStringList SipMessage::headerValues(const QString &name) const
{
    osip_message_t *m = m_message.get();
    const QString canonical = canonicalHeaderName(name);
    const auto printer = parsedHeaders().constFind(canonical);
    QStringList values = printer == parsedHeaders().constEnd() ? QStringList() : (*printer)(m);
    for (int i = 0; i < osip_list_size(&m->headers); ++i) {
        auto *header = static_cast<osip_header_t *>(osip_list_get(&m->headers, i));
        if (canonicalHeaderName(fromOsip(header->hname)) == canonical)
            values.append(fromOsip(header->hvalue));
    }
    return values;
}

bool SipMessage::addHeader(const QString &name, const QString &value)
{
    if (!isToken(name) || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))
        || value.contains(QChar(0)))
        return false;
    QByteArray hname = name.toUtf8();
    QByteArray hvalue = value.trimmed().toUtf8();
    // Other headers are kept as one text value each, as given.
    if (mustBeParsed(canonicalHeaderName(name)))
        return osip_message_set_multiple_header(m_message.get(), hname.data(), hvalue.data()) == OSIP_SUCCESS;
    if (osip_message_set_header(m_message.get(), hname.constData(), hvalue.constData()) != OSIP_SUCCESS)
        return false;
    m_spellings.insert(name.toLower(), name);
    return true;
}

bool SipMessage::addHeaderLine(const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return colon > 0 && addHeader(line.left(colon).trimmed(), line.mid(colon + 1));
}

void SipMessage::removeHeader(const QString &name)
{
    osip_message_t *m = m_message.get();
    const QString canonical = canonicalHeaderName(name);
    if (canonical == QLatin1String("authorization"))
        freeList<osip_authorization_t>(&m->authorizations, osip_authorization_free);
    else if (canonical == QLatin1String("proxy-authorization"))
        freeList<osip_proxy_authorization_t>(&m->proxy_authorizations, osip_proxy_authorization_free);
    else if (canonical == QLatin1String("contact"))
        freeList<osip_contact_t>(&m->contacts, osip_contact_free);
    else if (canonical == QLatin1String("route"))
        freeList<osip_route_t>(&m->routes, osip_route_free);
    else if (canonical == QLatin1String("record-route"))
        freeList<osip_record_route_t>(&m->record_routes, osip_record_route_free);
    else {
        for (int i = osip_list_size(&m->headers) - 1; i >= 0; --i) {
            auto *header = static_cast<osip_header_t *>(osip_list_get(&m->headers, i));
            if (canonicalHeaderName(fromOsip(header->hname)) == canonical) {
                osip_list_remove(&m->headers, i);
                osip_header_free(header);
            }
        }
    }
}

QString SipMessage::callId() const
{
    return header(QStringLiteral("call-id"));
}

quint32 SipMessage::cseqNumber() const
{
    return m_message->cseq ? QString::fromLatin1(m_message->cseq->number).toUInt() : 0;
}

QString SipMessage::cseqMethod() const
{
    return m_message->cseq ? fromOsip(m_message->cseq->method) : QString();
}

void SipMessage::setCseq(quint32 number, const QString &method)
{
    osip_message_t *m = m_message.get();
    if (m->cseq)
        osip_cseq_free(m->cseq);
    m->cseq = nullptr;
    osip_cseq_init(&m->cseq);
    osip_cseq_set_number(m->cseq, toOsip(QString::number(number)));
    osip_cseq_set_method(m->cseq, toOsip(method));
}

std::optional<NameAddr> SipMessage::from() const
{
    if (!m_message->from || !m_message->from->url)
        return std::nullopt;
    return toNameAddr(m_message->from);
}

std::optional<NameAddr> SipMessage::to() const
{
    if (!m_message->to || !m_message->to->url)
        return std::nullopt;
    return toNameAddr(m_message->to);
}

QString SipMessage::fromTag() const
{
    const auto party = from();
    return party ? party->param(QStringLiteral("tag")) : QString();
}

QString SipMessage::toTag() const
{
    const auto party = to();
    return party ? party->param(QStringLiteral("tag")) : QString();
}

void SipMessage::setToTag(const QString &tag)
{
    if (m_message->to)
        osip_to_set_tag(m_message->to, toOsip(tag));
}

QString SipMessage::topViaBranch() const
{
    osip_via_t *via = topVia(m_message.get());
    osip_generic_param_t *branch = nullptr;
    if (!via || osip_via_param_get_byname(via, const_cast<char *>("branch"), &branch) != OSIP_SUCCESS
        || !branch)
        return {};
    return fromOsip(branch->gvalue);
}

void SipMessage::setTopViaBranch(const QString &branch)
{
    osip_via_t *via = topVia(m_message.get());
    if (!via)
        return;
    osip_generic_param_t *param = nullptr;
    if (osip_via_param_get_byname(via, const_cast<char *>("branch"), &param) == OSIP_SUCCESS && param) {
        osip_free(param->gvalue);
        param->gvalue = toOsip(branch);
    } else {
        osip_via_set_branch(via, toOsip(branch));
    }
}

QList<NameAddr> SipMessage::nameAddrs(const QString &name) const
{
    osip_message_t *m = m_message.get();
    const QString canonical = canonicalHeaderName(name);
    osip_list_t *list = canonical == QLatin1String("contact") ? &m->contacts
        : canonical == QLatin1String("route")                 ? &m->routes
        : canonical == QLatin1String("record-route")          ? &m->record_routes
                                                              : nullptr;
    QList<NameAddr> result;
    if (!list) {
        for (const QString &value : headerValues(name)) {
            if (auto parsed = NameAddr::parse(value))
                result.append(*parsed);
        }
        return result;
    }
    for (int i = 0; i < osip_list_size(list); ++i) {
        auto *entry = static_cast<osip_from_t *>(osip_list_get(list, i));
        if (entry->url)
            result.append(toNameAddr(entry));
    }
    return result;
}

QByteArray SipMessage::body() const
{
    return m_body;
}

QString SipMessage::contentType() const
{
    const osip_content_type_t *type = m_message->content_type;
    if (!type || !type->type)
        return {};
    return (fromOsip(type->type) + QLatin1Char('/') + fromOsip(type->subtype)).toLower();
}

void SipMessage::setBody(const QByteArray &body, const QString &contentType)
{
    osip_message_t *m = m_message.get();
    freeList<osip_body_t>(&m->bodies, osip_body_free);
    if (m->content_type) {
        osip_content_type_free(m->content_type);
        m->content_type = nullptr;
    }
    if (m->content_length) {
        osip_content_length_free(m->content_length);
        m->content_length = nullptr;
    }
    m_body = body;
    if (body.isEmpty())
        return;
    osip_message_set_body(m, body.constData(), size_t(body.size()));
    osip_message_set_content_type(m, contentType.toUtf8().constData());
}

bool SipMessage::hasMandatoryHeaders() const
{
    const osip_message_t *m = m_message.get();
    if (osip_list_size(&m->vias) == 0 || !m->from || !m->from->url || !m->to || !m->to->url || !m->call_id
        || !m->call_id->number || !m->cseq || !m->cseq->number || !m->cseq->method)
        return false;
    bool numberOk = false;
    QString::fromLatin1(m->cseq->number).toUInt(&numberOk);
    if (!numberOk)
        return false;
    return !isRequest() || cseqMethod() == method();
}

} // namespace olvex::sipua
