#include "conversations_notifier.h"

#include "signed_in_user.h"

#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/data/messaging_websocket_service.h"
#include "features/messaging/messaging_log.h"
#include "features/notifications/services/notification_service.h"

#include "features/messaging/presentation/messaging_texts.h"

#include "core/error/error_handler.h"

#include <olvex/platform/next_emission.h>

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace olvex {

namespace {

QString failureText()
{
    return ErrorHandler::handle(std::current_exception()).toString();
}

// A conversation without a time sorts as the start of 1970.
QDateTime activityOf(const Conversation &c)
{
    // In UTC once: comparing with a local time looks up the time zone on every call.
    static const QDateTime epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0)).toUTC();
    return c.lastMessageAt.value_or(epoch);
}

// Newest activity first, made off the UI thread: an inbox of any size costs it one assignment.
QFuture<ConversationRows> sortedByActivity(ConversationRows conversations)
{
    return QtConcurrent::run([rows = std::move(conversations)]() mutable {
        rows.stableSort(
            [](const Conversation &a, const Conversation &b) { return activityOf(a) > activityOf(b); });
        return rows;
    });
}

// Where the conversation at `from`, its activity changed, goes in the otherwise sorted list: the
// place a stable sort would give it, found by halving rather than sorting again.
qsizetype placeByActivity(const ConversationRows &conversations, qsizetype from)
{
    const QDateTime at = activityOf(conversations.at(from));
    const auto before = std::partition_point(conversations.cbegin(), conversations.cbegin() + from,
        [&](const Conversation &c) { return activityOf(c) >= at; });
    if (before != conversations.cbegin() + from)
        return before - conversations.cbegin();
    const auto after = std::partition_point(conversations.cbegin() + from + 1, conversations.cend(),
        [&](const Conversation &c) { return activityOf(c) > at; });
    return after - conversations.cbegin() - 1;
}

bool holdsLine(const QList<PhoneNumber> &lines, qint64 id)
{
    return std::any_of(lines.begin(), lines.end(), [id](const PhoneNumber &l) { return l.id == id; });
}

} // namespace

const Provider<ConversationsNotifier> conversationsProvider { QStringLiteral("conversationsProvider"),
    [](ProviderContainer &c) {
        return makeProvided<ConversationsNotifier>(
            c, c.readShared(messagingRepositoryProvider), c.readShared(messagingWebSocketProvider));
    } };

ConversationsNotifier::ConversationsNotifier(ProviderContainer &container,
    std::shared_ptr<MessagingRepository> repository, std::shared_ptr<MessagingWebSocketService> webSocket,
    QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_repository(std::move(repository))
    , m_webSocket(std::move(webSocket))
{
}

QCoro::Task<void> ConversationsNotifier::loadPhoneNumbers()
{
    if (state().isLoading) {
        co_await platform::nextEmission(this, &ConversationsNotifier::phoneNumbersLoadFinished);
        co_return;
    }
    ConversationsState loading = state();
    loading.isLoading = true;
    loading.error.reset();
    setState(std::move(loading));

    const QPointer<ConversationsNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    std::optional<QList<PhoneNumber>> lines;
    QString failure;
    do {
        m_linesAgain = false;
        lines.reset();
        try {
            lines = co_await repository->fetchPhoneNumbers();
        } catch (...) {
            failure = failureText();
        }
        if (!alive)
            co_return;
    } while (m_linesAgain);

    ConversationsState next = state();
    next.isLoading = false;
    next.error.reset();
    if (!lines) {
        next.error = failure;
        setState(std::move(next));
        emit phoneNumbersLoadFinished();
        co_return;
    }
    next.phoneNumbers = *lines;
    next.error = m_conversationsFailure;
    setState(std::move(next));

    const std::optional<qint64> selected = state().selectedPhoneNumberId;
    if (!lines->isEmpty() && (!selected || !holdsLine(*lines, *selected))) {
        co_await selectPhoneNumber(lines->first().id);
        if (!alive)
            co_return;
    }
    startRealtimeSetup();
    emit phoneNumbersLoadFinished();
}

QCoro::Task<void> ConversationsNotifier::selectPhoneNumber(qint64 phoneNumberId)
{
    const quint64 generation = ++m_conversationsGeneration;
    ConversationsState loading = state();
    // Another line's list never stands under this line's name, nor its failure.
    if (loading.selectedPhoneNumberId != phoneNumberId)
        loading.conversations.clear();
    loading.selectedPhoneNumberId = phoneNumberId;
    loading.isLoadingConversations = true;
    loading.error.reset();
    setState(std::move(loading));

    const QPointer<ConversationsNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    std::optional<ConversationRows> conversations;
    QString failure;
    try {
        conversations = co_await sortedByActivity(co_await repository->fetchConversations(phoneNumberId));
    } catch (...) {
        failure = failureText();
    }
    // A later selection or refresh owns the list now.
    if (!alive || m_conversationsGeneration != generation)
        co_return;

    ConversationsState next = state();
    next.isLoadingConversations = false;
    next.error.reset();
    if (conversations) {
        next.conversations = std::move(*conversations);
        m_conversationsFailure.reset();
    } else {
        next.error = m_conversationsFailure = failure;
    }
    setState(std::move(next));
}

QCoro::Task<void> ConversationsNotifier::refresh()
{
    if (const auto selected = state().selectedPhoneNumberId)
        co_await selectPhoneNumber(*selected);
}

QCoro::Task<std::optional<Conversation>> ConversationsNotifier::createConversation(
    QString externalNumber, qint64 phoneNumberId)
{
    const QPointer<ConversationsNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    std::optional<Conversation> created;
    QString failure;
    try {
        created = co_await repository->createConversation(std::move(externalNumber), phoneNumberId);
    } catch (...) {
        failure = failureText();
    }
    if (!alive)
        co_return created;
    ConversationsState next = state();
    next.error.reset();
    if (!created) {
        next.error = failure;
    } else if (next.selectedPhoneNumberId == phoneNumberId) {
        // The server answers an existing thread for a known number: never list it twice.
        next.conversations.removeId(created->id);
        next.conversations.prepend(*created);
    }
    setState(std::move(next));
    co_return created;
}

void ConversationsNotifier::startRefreshLineCounts()
{
    if (state().isLoading)
        m_linesAgain = true;
    else
        loadPhoneNumbers();
}

// One row changes in place: the inbox is not copied for it.
void ConversationsNotifier::markConversationAsRead(qint64 conversationId)
{
    const qsizetype row = state().conversations.indexOf(conversationId);
    const bool unread = row >= 0 && state().conversations.at(row).unreadCount >= 1;
    if (!unread && !state().error)
        return;
    m_state.edit([&](ConversationsState &s) {
        if (unread)
            s.conversations.edit(row, [](Conversation &c) { c.unreadCount = 0; });
        s.error.reset();
    });
    if (unread)
        emit conversationChanged(int(row), int(row));
    emit stateChanged();
}

// One row changes and moves to its place, in place: an inbox of any size is neither copied nor
// sorted for it.
void ConversationsNotifier::updateConversationPreview(qint64 conversationId, const TimelineMessage &message)
{
    const qsizetype from = state().conversations.indexOf(conversationId);
    if (from < 0) {
        refresh();
        return;
    }
    const bool counts
        = message.direction == MessageDirection::inbound && !m_countedMessageIds.contains(message.id);
    if (counts)
        m_countedMessageIds.insert(message.id);
    qsizetype to = from;
    m_state.edit([&](ConversationsState &s) {
        s.conversations.edit(from, [&](Conversation &c) {
            c.lastMessage = LastMessagePreview { message.id, message.content.value_or(QString()),
                messageTypeName(message.messageType), message.createdAt,
                messageDirectionName(message.direction) };
            c.lastMessageAt = message.createdAt;
            if (counts)
                c.unreadCount += 1;
        });
        to = placeByActivity(s.conversations, from);
        s.conversations.move(from, to);
        s.error.reset();
    });
    emit conversationChanged(int(from), int(to));
    emit stateChanged();
}

void ConversationsNotifier::startRealtimeSetup()
{
    realtimeSetup();
}

QCoro::Task<void> ConversationsNotifier::realtimeSetup()
{
    const QPointer<ConversationsNotifier> alive(this);
    const std::shared_ptr<MessagingWebSocketService> webSocket = m_webSocket;
    try {
        if (webSocket->state() != MessagingWebSocketService::WebSocketState::connected)
            co_await webSocket->connect();
        if (!alive)
            co_return;
        for (const PhoneNumber &line : state().phoneNumbers)
            webSocket->subscribeToPhoneNumber(line.id);
        if (const std::optional<User> user = signedInUser(m_container)) {
            const std::optional<qint64> tenant
                = user->tenant ? std::optional<qint64>(user->tenant->id) : user->tenantId;
            if (tenant) {
                // Each call-ended event refreshes the recent calls on its own, a moment later.
                webSocket->subscribeToCallEvents(
                    [this, alive] {
                        if (!alive)
                            return;
                        QTimer::singleShot(
                            callEndedRefreshDelay, this, [this] { emit m_webSocket->callEndedRelayed(); });
                    },
                    *tenant, user->id);
            }
        }
        QObject::disconnect(m_receivedSubscription);
        QObject::disconnect(m_sentSubscription);
        QObject::disconnect(m_reconnectedSubscription);
        m_receivedSubscription = QObject::connect(webSocket.get(),
            &MessagingWebSocketService::messageReceived, this, &ConversationsNotifier::handleNewMessage);
        m_sentSubscription = QObject::connect(webSocket.get(), &MessagingWebSocketService::messageSent, this,
            &ConversationsNotifier::handleNewMessage);
        // What came while the connection was down arrived as no event: the server's list has it.
        m_reconnectedSubscription = QObject::connect(webSocket.get(), &MessagingWebSocketService::reconnected,
            this, &ConversationsNotifier::startRefresh);
    } catch (const std::exception &e) {
        qCDebug(lcMessaging) << "WebSocket connection failed:" << e.what();
    }
}

void ConversationsNotifier::handleNewMessage(const TimelineMessage &received)
{
    if (!received.conversationId) {
        refresh();
        return;
    }
    const TimelineMessage message = asSeenByUser(received, m_container);
    updateConversationPreview(*message.conversationId, message);
    if (message.direction != MessageDirection::inbound || m_notifiedMessageIds.contains(message.id))
        return;
    m_notifiedMessageIds.insert(message.id);

    const qsizetype row = state().conversations.indexOf(*message.conversationId);
    const std::optional<Conversation> conversation
        = row >= 0 ? std::optional(state().conversations.at(row)) : std::nullopt;
    const QString title = messaging_texts::notificationTitle(message, conversation);
    const QString body = message.hasContent()     ? *message.content
        : message.messageType == MessageType::mms ? QStringLiteral("Photo")
                                                  : QStringLiteral("New message");
    const QString number = conversation ? conversation->externalNumber : QString();
    m_container.read(notificationServiceProvider)
        .showIncomingMessageFromWebSocket(QString::number(*message.conversationId), body, title, number);
}

void ConversationsNotifier::setState(ConversationsState next)
{
    if (m_state.replace(std::move(next)))
        emit stateChanged();
}

} // namespace olvex
