#include "sip_message.h"

#include "osip_support.h"

#include <osipparser2/osip_parser.h>
#include <osipparser2/osip_port.h>

// The message itself: its lifetime, the requests and responses we make, its start line and its body.
namespace olvex::sipua {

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
