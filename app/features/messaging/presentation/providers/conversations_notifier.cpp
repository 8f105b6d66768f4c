#include "conversations_notifier.h"

#include "features/messaging/data/messaging_repository.h"

#include "core/error/error_handler.h"

#include <QPointer>

#include <algorithm>

namespace olvex {

namespace {

QString failureText() { return ErrorHandler::handle(std::current_exception()).toString(); }

// Newest activity first; a conversation without a time sorts as the start of 1970.
void sortByActivity(QList<Conversation> &conversations)
{
    static const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    std::stable_sort(conversations.begin(), conversations.end(), [](const Conversation &a, const Conversation &b) {
        return a.lastMessageAt.value_or(epoch) > b.lastMessageAt.value_or(epoch);
    });
}

} // namespace

const Provider<ConversationsNotifier> conversationsProvider { QStringLiteral("conversationsProvider"),
    [](ProviderContainer &c) { return makeProvided<ConversationsNotifier>(c.readShared(messagingRepositoryProvider)); } };

ConversationsNotifier::ConversationsNotifier(std::shared_ptr<MessagingRepository> repository, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{
}

QCoro::Task<void> ConversationsNotifier::loadPhoneNumbers()
{
    if (state().isLoading)
        co_return;
    ConversationsState loading = state();
    loading.isLoading = true;
    loading.error.reset();
    setState(std::move(loading));

    const QPointer<ConversationsNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    std::optional<QList<PhoneNumber>> lines;
    QString failure;
    try {
        lines = co_await repository->fetchPhoneNumbers();
    } catch (...) {
        failure = failureText();
    }
    if (!alive)
        co_return;

    ConversationsState next = state();
    next.isLoading = false;
    next.error.reset();
    if (!lines) {
        next.error = failure;
        setState(std::move(next));
        co_return;
    }
    next.phoneNumbers = *lines;
    setState(std::move(next));

    if (!lines->isEmpty() && !state().selectedPhoneNumberId) {
        co_await selectPhoneNumber(lines->first().id);
        if (!alive)
            co_return;
    }
    startRealtimeSetup();
}

QCoro::Task<void> ConversationsNotifier::selectPhoneNumber(qint64 phoneNumberId)
{
    ConversationsState loading = state();
    loading.selectedPhoneNumberId = phoneNumberId;
    loading.isLoadingConversations = true;
    loading.error.reset();
    setState(std::move(loading));

    const QPointer<ConversationsNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    std::optional<QList<Conversation>> conversations;
    QString failure;
    try {
        conversations = co_await repository->fetchConversations(phoneNumberId);
    } catch (...) {
        failure = failureText();
    }
    // A list that arrives after another line was chosen belongs to no line on screen.
    if (!alive || state().selectedPhoneNumberId != phoneNumberId)
        co_return;

    ConversationsState next = state();
    next.isLoadingConversations = false;
    next.error.reset();
    if (conversations) {
        sortByActivity(*conversations);
        next.conversations = std::move(*conversations);
    } else {
        next.error = failure;
    }
    setState(std::move(next));
}

QCoro::Task<void> ConversationsNotifier::refresh()
{
    if (const auto selected = state().selectedPhoneNumberId)
        co_await selectPhoneNumber(*selected);
}

void ConversationsNotifier::startRealtimeSetup()
{
    // The real-time channel client hooks in here: connect when not connected, subscribe
    // each line's channel and the user's call channels, then listen to the message streams.
}

void ConversationsNotifier::setState(ConversationsState next)
{
    if (m_state.replace(std::move(next)))
        emit stateChanged();
}

} // namespace olvex
