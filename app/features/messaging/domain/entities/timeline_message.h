#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvex {

enum class MessageType { sms, mms, text };
enum class MessageDirection { inbound, outbound };

QString messageTypeName(MessageType type);
QString messageDirectionName(MessageDirection direction);

// Reads "attachments": texts as they are, objects by their "url", anything else dropped.
struct AttachmentsConverter {
    static QStringList fromJson(const QJsonValue &json);
    static QJsonArray toJson(const QStringList &attachments);
};

struct MessageSender {
    qint64 id = 0;
    QString name;
    std::optional<QString> avatar;

    static MessageSender fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const MessageSender &) const = default;
};

// One message of a conversation, from the REST API or the real-time channel.
struct TimelineMessage {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QStringList attachments MEMBER attachments)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)
    Q_PROPERTY(bool isSent READ isSent)
    Q_PROPERTY(bool isDelivered READ isDelivered)
    Q_PROPERTY(bool isRead READ isRead)
    Q_PROPERTY(bool isFailed READ isFailed)
    Q_PROPERTY(bool hasContent READ hasContent)
    Q_PROPERTY(bool hasMedia READ hasMedia)

public:
    qint64 id = 0;
    std::optional<qint64> conversationId;
    QString type = QStringLiteral("message");
    MessageType messageType = MessageType::sms;
    std::optional<QString> content;
    std::optional<MessageSender> sender;
    MessageDirection direction = MessageDirection::inbound;
    std::optional<QString> status;
    QStringList attachments;
    std::optional<QDateTime> timestamp;
    QDateTime createdAt;

    static TimelineMessage fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const TimelineMessage &) const = default;

    bool isSent() const { return status == QLatin1String("sent"); }
    bool isDelivered() const { return status == QLatin1String("delivered"); }
    bool isRead() const { return status == QLatin1String("read"); }
    bool isFailed() const { return status == QLatin1String("failed"); }
    bool hasContent() const { return content && !content->isEmpty(); }
    bool hasMedia() const { return !attachments.isEmpty(); }
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::TimelineMessage)
