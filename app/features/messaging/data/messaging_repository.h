#pragma once

#include "messaging_api.h"

namespace olvex {

// The messaging requests for the state holders: the same operations as MessagingApi, with
// every failure raised as a NetworkException.
class MessagingRepository {
public:
    explicit MessagingRepository(std::shared_ptr<MessagingApi> api);

    QCoro::Task<QList<PhoneNumber>> fetchPhoneNumbers();
    QCoro::Task<ConversationRows> fetchConversations(qint64 phoneNumberId);
    QCoro::Task<Conversation> createConversation(QString externalNumber, qint64 phoneNumberId);
    QCoro::Task<SmsContactsResponse> fetchContacts(std::optional<bool> favorites, QString search);
    QCoro::Task<MessagesResponse> fetchMessages(
        qint64 conversationId, std::optional<qint64> beforeId = std::nullopt);
    QCoro::Task<void> markAsRead(qint64 conversationId);
    QCoro::Task<TimelineMessage> sendMessage(qint64 conversationId, QString content,
        QList<AppFile> attachments, std::optional<qint64> phoneNumberId, QString type);

private:
    std::shared_ptr<MessagingApi> m_api;
};

extern const Provider<MessagingRepository> messagingRepositoryProvider;

} // namespace olvex
