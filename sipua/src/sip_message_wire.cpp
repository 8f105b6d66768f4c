#include "sip_message.h"

#include "osip_support.h"

#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

#include <QHash>
#include <QRegularExpression>

// A message from and to the bytes of one WebSocket message: the start line, the framing of the body, the
// spelling of header names.
namespace olvex::sipua {

namespace {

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

} // namespace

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

} // namespace olvex::sipua
