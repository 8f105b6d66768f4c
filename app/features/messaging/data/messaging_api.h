#pragma once

#include "features/messaging/domain/entities/conversation_rows.h"
#include "features/messaging/domain/entities/messages_response.h"
#include "features/messaging/domain/entities/phone_number.h"
#include "features/messaging/domain/entities/sms_contact.h"
#include "features/messaging/domain/entities/timeline_message.h"

#include "core/state/provider_container.h"
#include "core/utils/app_file.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

class ApiClient;

// The messaging requests of the REST API, answers read into the messaging values.
// Failures (HTTP or reading) pass through unchanged.
class MessagingApi {
public:
    // The whole inbox comes in one answer: 50 000 conversations are about 17 MB.
    static constexpr qint64 maxConversationListBytes = 64 * 1024 * 1024;

    explicit MessagingApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<QList<PhoneNumber>> getPhoneNumbers();
    QCoro::Task<ConversationRows> getConversations(qint64 phoneNumberId);
    QCoro::Task<Conversation> createConversation(QString externalNumber, qint64 phoneNumberId);
    QCoro::Task<SmsContactsResponse> getContacts(std::optional<bool> favorites, QString search);
    QCoro::Task<MessagesResponse> getMessages(
        qint64 conversationId, std::optional<qint64> beforeId = std::nullopt);
    QCoro::Task<void> markAsRead(qint64 conversationId);
    QCoro::Task<TimelineMessage> sendMessage(qint64 conversationId, QString content,
        QList<AppFile> attachments, std::optional<qint64> phoneNumberId, QString type);

private:
    std::shared_ptr<ApiClient> m_client;
};

extern const Provider<MessagingApi> messagingApiProvider;

} // namespace olvex
