/*
 * Forwards every messaging request to the shared MessagingApi and hands the task it returns to
 * mapFailures, the single step added here. The methods are plain functions rather than coroutines,
 * so the API call is made during the call itself and the caller awaits the mapped task.
 */
#include "messaging_repository.h"

#include "core/error/map_failures.h"

namespace olvex {

// The API object comes from the container as a shared pointer, so the repository keeps it alive
// for as long as it exists itself.
const Provider<MessagingRepository> messagingRepositoryProvider {
    QStringLiteral("messagingRepositoryProvider"),
    [](ProviderContainer &c) { return makeProvided<MessagingRepository>(c.readShared(messagingApiProvider)); }
};

MessagingRepository::MessagingRepository(std::shared_ptr<MessagingApi> api)
    : m_api(std::move(api))
{
}

QCoro::Task<QList<PhoneNumber>> MessagingRepository::fetchPhoneNumbers()
{
    return mapFailures(m_api->getPhoneNumbers());
}

QCoro::Task<ConversationRows> MessagingRepository::fetchConversations(qint64 phoneNumberId)
{
    return mapFailures(m_api->getConversations(phoneNumberId));
}

QCoro::Task<Conversation> MessagingRepository::createConversation(
    QString externalNumber, qint64 phoneNumberId)
{
    // The text is taken by value and moved on, so the task never refers to a string of the caller.
    return mapFailures(m_api->createConversation(std::move(externalNumber), phoneNumberId));
}

QCoro::Task<SmsContactsResponse> MessagingRepository::fetchContacts(
    std::optional<bool> favorites, QString search)
{
    return mapFailures(m_api->getContacts(favorites, std::move(search)));
}

QCoro::Task<MessagesResponse> MessagingRepository::fetchMessages(
    qint64 conversationId, std::optional<qint64> beforeId)
{
    return mapFailures(m_api->getMessages(conversationId, beforeId));
}

QCoro::Task<void> MessagingRepository::markAsRead(qint64 conversationId)
{
    return mapFailures(m_api->markAsRead(conversationId));
}

QCoro::Task<TimelineMessage> MessagingRepository::sendMessage(qint64 conversationId, QString content,
    QList<AppFile> attachments, std::optional<qint64> phoneNumberId, QString type)
{
    return mapFailures(m_api->sendMessage(
        conversationId, std::move(content), std::move(attachments), phoneNumberId, std::move(type)));
}

} // namespace olvex
