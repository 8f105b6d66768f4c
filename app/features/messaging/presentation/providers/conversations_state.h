#pragma once

#include "features/messaging/domain/entities/conversation_rows.h"
#include "features/messaging/domain/entities/phone_number.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

namespace olvex {

// The user's lines, the line whose inbox is shown and that line's conversations.
struct ConversationsState {
    Q_GADGET
    Q_PROPERTY(QList<olvex::PhoneNumber> phoneNumbers MEMBER phoneNumbers)
    Q_PROPERTY(QVariant selectedPhoneNumberId READ selectedPhoneNumberIdValue)
    Q_PROPERTY(QList<olvex::Conversation> conversations READ conversationList)
    Q_PROPERTY(bool isLoading MEMBER isLoading)
    Q_PROPERTY(bool isLoadingConversations MEMBER isLoadingConversations)
    Q_PROPERTY(QString error READ errorText)

public:
    QList<PhoneNumber> phoneNumbers;
    std::optional<qint64> selectedPhoneNumberId;
    ConversationRows conversations;
    bool isLoading = false;
    bool isLoadingConversations = false;
    std::optional<QString> error;

    QVariant selectedPhoneNumberIdValue() const
    {
        return selectedPhoneNumberId ? QVariant(*selectedPhoneNumberId) : QVariant();
    }
    QList<Conversation> conversationList() const { return conversations.toList(); }
    QString errorText() const { return error.value_or(QString()); }
    bool operator==(const ConversationsState &) const = default;
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::ConversationsState)
