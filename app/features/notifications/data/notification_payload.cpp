#include "notification_payload.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <initializer_list>
#include <utility>

namespace olvex::notification_payload {

namespace {

QString jsonText(const std::optional<QString> &value)
{
    if (!value)
        return QStringLiteral("null");
    // Let Qt do the escaping; strip the brackets of the one-element list.
    const QByteArray list = QJsonDocument(QJsonArray { *value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

// QJsonObject sorts its keys; the payload keeps its own order, so it is written by hand.
QString compactObject(std::initializer_list<std::pair<QString, std::optional<QString>>> members)
{
    QStringList parts;
    for (const auto &[key, value] : members)
        parts.append(jsonText(key) + ':' + jsonText(value));
    return '{' + parts.join(',') + '}';
}

} // namespace

QString newMessage(const QString &conversationId, const std::optional<QString> &messageId,
    const std::optional<QString> &phoneNumberId)
{
    return compactObject({ { QStringLiteral("type"), newMessageType },
        { QStringLiteral("conversation_id"), conversationId }, { QStringLiteral("message_id"), messageId },
        { QStringLiteral("phone_number_id"), phoneNumberId } });
}

QString missedCall(const std::optional<QString> &callUuid)
{
    return compactObject(
        { { QStringLiteral("type"), missedCallType }, { QStringLiteral("call_uuid"), callUuid } });
}

int notificationIdFor(const QString &key)
{
    // 32-bit FNV-1a over the UTF-8 bytes, folded to 31 bits.
    quint32 hash = 2166136261u;
    for (const char byte : key.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return static_cast<int>(hash & 0x7fffffffu);
}

} // namespace olvex::notification_payload
