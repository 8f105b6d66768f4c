#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include "shared_value.h"
#include "text_pool.h"

#include <optional>

namespace olvex {

// The address-book entry the server matched to a conversation's external number.
struct ConversationContact {
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> company;
    std::optional<QString> phoneNumber;
    std::optional<QString> mobileNumber;
    std::optional<QString> avatar;
    std::optional<QString> initials;
    bool isFavorite = false;
    std::optional<QString> type;
    bool isComplete = false;

    static ConversationContact fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ConversationContact &) const = default;

    QString fullName() const;
    QString displayInitials() const;
};

// The summary of a conversation's newest message.
struct LastMessagePreview {
    qint64 id = 0;
    std::optional<QString> content;
    QString type = QStringLiteral("sms");
    QDateTime createdAt;
    QString direction;

    // Its type and direction taken from `texts`, shared with the other rows of the answer.
    static LastMessagePreview fromJson(const QJsonObject &json, TextPool &texts);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const LastMessagePreview &) const = default;
};

// One text-message thread between a line of the user and one external number.
struct Conversation {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString externalNumber MEMBER externalNumber)
    Q_PROPERTY(qint64 unreadCount MEMBER unreadCount)
    Q_PROPERTY(bool isPinned MEMBER isPinned)
    Q_PROPERTY(bool isMuted MEMBER isMuted)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString displayInitials READ displayInitials)

public:
    qint64 id = 0;
    QString type = QStringLiteral("sms");
    QString name;
    QString externalNumber;
    std::optional<QString> avatar;
    std::optional<LastMessagePreview> lastMessage;
    qint64 unreadCount = 0;
    bool isPinned = false;
    bool isMuted = false;
    std::optional<QDateTime> lastMessageAt;
    // Shared: most conversations have none, and a row of a large inbox stays small.
    SharedValue<ConversationContact> contact;

    static Conversation fromJson(const QJsonObject &json);
    // Its repeated texts taken from `texts`, shared with the other rows of the answer.
    static Conversation fromJson(const QJsonObject &json, TextPool &texts);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Conversation &) const = default;

    QString displayName() const;
    QString displayInitials() const;
    std::optional<QString> lastMessageText() const;
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::Conversation)
