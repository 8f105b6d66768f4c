#include "timeline_message.h"

#include "core/json/json_reader.h"
#include "text_form.h"

namespace olvex {

namespace {

MessageType readMessageType(const QJsonObject &json)
{
    const auto text = json::optionalString(json, QStringLiteral("message_type"));
    if (!text || *text == QLatin1String("sms"))
        return MessageType::sms;
    if (*text == QLatin1String("mms"))
        return MessageType::mms;
    if (*text == QLatin1String("text"))
        return MessageType::text;
    json::fail(QStringLiteral("'message_type' has an unknown value: %1").arg(*text));
}

MessageDirection readDirection(const QJsonObject &json)
{
    const QString text = json::requireString(json, QStringLiteral("direction"));
    if (text == QLatin1String("inbound"))
        return MessageDirection::inbound;
    if (text == QLatin1String("outbound"))
        return MessageDirection::outbound;
    json::fail(QStringLiteral("'direction' has an unknown value: %1").arg(text));
}

} // namespace

QString messageTypeName(MessageType type)
{
    switch (type) {
    case MessageType::mms:
        return QStringLiteral("mms");
    case MessageType::text:
        return QStringLiteral("text");
    case MessageType::sms:
        break;
    }
    return QStringLiteral("sms");
}

QString messageDirectionName(MessageDirection direction)
{
    return direction == MessageDirection::outbound ? QStringLiteral("outbound") : QStringLiteral("inbound");
}

QStringList AttachmentsConverter::fromJson(const QJsonValue &json)
{
    QStringList out;
    for (const QJsonValue &item : json.toArray()) {
        QString url;
        if (item.isString())
            url = item.toString();
        else if (item.isObject())
            url = item.toObject().value(QStringLiteral("url")).toString();
        if (!url.isEmpty())
            out.append(url);
    }
    return out;
}

QJsonArray AttachmentsConverter::toJson(const QStringList &attachments)
{
    return QJsonArray::fromStringList(attachments);
}

MessageSender MessageSender::fromJson(const QJsonObject &json)
{
    using namespace json;
    MessageSender s;
    s.id = requireInt(json, QStringLiteral("id"));
    s.name = requireString(json, QStringLiteral("name"));
    s.avatar = optionalString(json, QStringLiteral("avatar"));
    return s;
}

QJsonObject MessageSender::toJson() const
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("avatar"), json::toJson(avatar) },
    };
}

QString MessageSender::toString() const
{
    return TextForm("MessageSender").add("id", id).add("name", name).add("avatar", avatar).done();
}

TimelineMessage TimelineMessage::fromJson(const QJsonObject &json)
{
    using namespace json;
    TimelineMessage m;
    m.id = requireInt(json, QStringLiteral("id"));
    m.conversationId = optionalInt(json, QStringLiteral("conversation_id"));
    m.type = optionalString(json, QStringLiteral("type")).value_or(QStringLiteral("message"));
    m.messageType = readMessageType(json);
    m.content = optionalString(json, QStringLiteral("content"));
    if (auto sender = optionalObject(json, QStringLiteral("sender")))
        m.sender = MessageSender::fromJson(*sender);
    m.direction = readDirection(json);
    m.status = optionalString(json, QStringLiteral("status"));
    if (!isAbsent(json, QStringLiteral("attachments")))
        m.attachments = AttachmentsConverter::fromJson(
            asArray(json.value(QStringLiteral("attachments")), QStringLiteral("attachments")));
    m.timestamp = optionalDate(json, QStringLiteral("timestamp"));
    m.createdAt = requireDate(json, QStringLiteral("created_at"));
    return m;
}

QJsonObject TimelineMessage::toJson() const
{
    using json::toJson;
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("conversation_id"), toJson(conversationId) },
        { QStringLiteral("type"), type },
        { QStringLiteral("message_type"), messageTypeName(messageType) },
        { QStringLiteral("content"), toJson(content) },
        { QStringLiteral("sender"), sender ? QJsonValue(sender->toJson()) : QJsonValue() },
        { QStringLiteral("direction"), messageDirectionName(direction) },
        { QStringLiteral("status"), toJson(status) },
        { QStringLiteral("attachments"), AttachmentsConverter::toJson(attachments) },
        { QStringLiteral("timestamp"), toJson(timestamp) },
        { QStringLiteral("created_at"), json::dateText(createdAt) },
    };
}

QString TimelineMessage::toString() const
{
    return TextForm("TimelineMessage")
        .add("id", id)
        .add("conversationId", conversationId)
        .add("type", type)
        .add("messageType", QStringLiteral("MessageType.") + messageTypeName(messageType))
        .add("content", content)
        .add("sender", sender)
        .add("direction", QStringLiteral("MessageDirection.") + messageDirectionName(direction))
        .add("status", status)
        .add("attachments", attachments)
        .add("timestamp", timestamp)
        .add("createdAt", createdAt)
        .done();
}

} // namespace olvex
