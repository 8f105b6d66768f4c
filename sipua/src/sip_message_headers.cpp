#include "sip_message.h"

#include "osip_support.h"

#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

#include <QHash>

// A message's headers by name, and those it is read by: Call-ID, CSeq, From and To with their tags, the
// top Via's branch, Contact and Route.
namespace olvex::sipua {

namespace {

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

osip_via_t *topVia(osip_message *message)
{
    return static_cast<osip_via_t *>(osip_list_get(&message->vias, 0));
}

} // namespace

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

} // namespace olvex::sipua
