#include "timeline_notifier.h"

#include "conversations_notifier.h"
#include "signed_in_user.h"

#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/data/messaging_websocket_service.h"
#include "features/messaging/messaging_log.h"
#include "features/notifications/services/notification_service.h"

#include "core/error/error_handler.h"

#include <QPointer>

namespace olvex {

namespace {
QString failureText()
{
    return ErrorHandler::handle(std::current_exception()).toString();
}
} // namespace

const ProviderFamily<TimelineNotifier, qint64> timelineProvider { QStringLiteral("timelineProvider"),
    [](ProviderContainer &c, const qint64 &conversationId) {
        return makeProvided<TimelineNotifier>(c, conversationId, c.readShared(messagingRepositoryProvider),
            c.readShared(messagingWebSocketProvider));
    } };

TimelineNotifier::TimelineNotifier(ProviderContainer &container, qint64 conversationId,
    std::shared_ptr<MessagingRepository> repository, std::shared_ptr<MessagingWebSocketService> webSocket,
    QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_conversationId(conversationId)
    , m_repository(std::move(repository))
    , m_webSocket(std::move(webSocket))
{
}

// Every change clears the error unless it sets one, and is announced once.
template <class Change> void TimelineNotifier::change(Change &&apply)
{
    m_state.error.reset();
    apply(m_state);
    emit stateChanged();
}

void TimelineNotifier::replaceMessages(QList<TimelineMessage> messages)
{
    m_model.beginReplace();
    m_state.messages = std::move(messages);
    m_ids.clear();
    for (const TimelineMessage &m : std::as_const(m_state.messages))
        m_ids.insert(m.id);
    m_model.endReplace();
}

void TimelineNotifier::append(const TimelineMessage &message)
{
    m_model.beginInsert(int(m_state.messages.size()), 1);
    m_state.messages.append(message);
    m_ids.insert(message.id);
    m_model.endInsert();
}

QCoro::Task<void> TimelineNotifier::load()
{
    const quint64 generation = ++m_generation;
    change([](TimelineState &s) { s.isLoading = true; });
    const QPointer<TimelineNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    const qint64 id = m_conversationId;
    try {
        MessagesResponse page = co_await repository->fetchMessages(id);
        if (!alive || generation != m_generation)
            co_return;
        replaceMessages(std::move(page.messages));
        change([&](TimelineState &s) {
            s.isLoading = false;
            s.hasMore = page.hasMore;
            s.nextCursor = page.nextCursor;
        });
    } catch (...) {
        if (alive && generation == m_generation)
            change([f = failureText()](TimelineState &s) {
                s.isLoading = false;
                s.error = f;
            });
        co_return;
    }
    // Live updates follow even when the read mark fails: the page is shown either way.
    subscribeToRealtime();
    try {
        co_await repository->markAsRead(id);
    } catch (...) {
        if (alive && generation == m_generation)
            change([f = failureText()](TimelineState &s) { s.error = f; });
        co_return;
    }
    if (alive)
        showAsRead();
}

void TimelineNotifier::showAsRead()
{
    // The row's badge goes at once; the lines' counts come from the server again.
    ConversationsNotifier &conversations = m_container.read(conversationsProvider);
    conversations.markConversationAsRead(m_conversationId);
    conversations.startRefreshLineCounts();
}

QCoro::Task<void> TimelineNotifier::loadMore()
{
    if (m_state.isLoadingMore || !m_state.hasMore || !m_state.nextCursor)
        co_return;
    bool ok = false;
    const qint64 beforeId = m_state.nextCursor->toLongLong(&ok);
    if (!ok) {
        // Asking without a cursor would fetch the newest page again, not an older one.
        qCWarning(lcMessaging) << "Stopped paging at a cursor that is no message id:" << *m_state.nextCursor;
        change([](TimelineState &s) {
            s.hasMore = false;
            s.nextCursor.reset();
        });
        co_return;
    }
    const quint64 generation = m_generation;
    change([](TimelineState &s) { s.isLoadingMore = true; });
    const QPointer<TimelineNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    try {
        MessagesResponse page = co_await repository->fetchMessages(m_conversationId, beforeId);
        if (!alive)
            co_return;
        if (generation != m_generation) {
            change([](TimelineState &s) { s.isLoadingMore = false; });
            co_return;
        }
        QList<TimelineMessage> older;
        for (TimelineMessage &m : page.messages) {
            if (!m_ids.contains(m.id))
                older.append(std::move(m));
        }
        if (!older.isEmpty()) {
            m_model.beginInsert(0, int(older.size()));
            for (const TimelineMessage &m : std::as_const(older))
                m_ids.insert(m.id);
            // In place at the front: a long thread is not copied for each page.
            for (auto it = older.rbegin(); it != older.rend(); ++it)
                m_state.messages.prepend(std::move(*it));
            m_model.endInsert();
        }
        change([&](TimelineState &s) {
            s.isLoadingMore = false;
            s.hasMore = page.hasMore;
            s.nextCursor = page.nextCursor;
        });
    } catch (...) {
        if (alive)
            change([f = failureText()](TimelineState &s) {
                s.isLoadingMore = false;
                s.error = f;
            });
    }
}

QCoro::Task<bool> TimelineNotifier::sendMessage(QString content)
{
    const QList<AppFile> attachments = m_state.pendingAttachments;
    change([](TimelineState &s) {
        s.isSending = true;
        s.restoredDraft.clear();
        s.sendError.reset();
    });
    if (m_sendsUnderWay++ == 0)
        m_outboundArrivals.clear();
    const qsizetype arrivalsMark = m_outboundArrivals.size();
    const std::optional<qint64> line = selectedOutboundLine(m_container);
    const QPointer<TimelineNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    std::optional<TimelineMessage> message;
    std::optional<NetworkException> failure;
    try {
        message = co_await repository->sendMessage(m_conversationId, content, attachments, line,
            attachments.isEmpty() ? QStringLiteral("sms") : QStringLiteral("mms"));
    } catch (...) {
        failure = ErrorHandler::handle(std::current_exception());
    }
    if (!alive)
        co_return message.has_value();
    // A time-out says nothing about the service: it may have stored the message all the same.
    if (failure && failure->code() == QLatin1String("TIMEOUT")) {
        message = co_await findStoredSend(content, int(attachments.size()), arrivalsMark);
        if (!alive)
            co_return message.has_value();
    }
    --m_sendsUnderWay;
    if (message) {
        // The channel may have brought it already.
        if (!m_ids.contains(message->id))
            append(*message);
        change([n = attachments.size()](TimelineState &s) {
            s.isSending = false;
            // Only what went out: files added while sending wait for the next message.
            s.pendingAttachments.remove(0, std::min(n, s.pendingAttachments.size()));
        });
        m_container.read(conversationsProvider).updateConversationPreview(m_conversationId, *message);
    } else {
        // Kept apart from `error`: a failed send is no failed load.
        change([&](TimelineState &s) {
            s.isSending = false;
            s.sendError = failure ? failure->message() : QString();
            s.restoredDraft = content;
        });
    }
    emit sendFinished(message.has_value());
    co_return message.has_value();
}

// The sent message as the service holds it: brought by the channel meanwhile, or on the
// newest page. None when neither has it (or the page cannot be read either).
QCoro::Task<std::optional<TimelineMessage>> TimelineNotifier::findStoredSend(
    QString content, int attachmentCount, qsizetype arrivalsMark)
{
    const auto isIt = [&](const TimelineMessage &m) {
        return m.direction == MessageDirection::outbound && m.content.value_or(QString()) == content
            && m.attachments.size() == attachmentCount;
    };
    for (qsizetype i = arrivalsMark; i < m_outboundArrivals.size(); ++i) {
        if (isIt(m_outboundArrivals.at(i)))
            co_return m_outboundArrivals.at(i);
    }
    const QPointer<TimelineNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    MessagesResponse page;
    try {
        page = co_await repository->fetchMessages(m_conversationId);
    } catch (...) {
        if (alive)
            qCWarning(lcMessaging).noquote() << "Could not check for a timed-out message" << failureText();
        co_return std::nullopt;
    }
    if (!alive)
        co_return std::nullopt;
    std::optional<TimelineMessage> stored;
    for (const TimelineMessage &m : std::as_const(page.messages)) {
        if (!m_ids.contains(m.id) && isIt(m))
            stored = m;
    }
    if (merge(page.messages) && isActiveConversation())
        markReadInBackground();
    co_return stored;
}

bool TimelineNotifier::addAttachment(const AppFile &file)
{
    if (m_state.pendingAttachments.size() >= maxPendingAttachments)
        return false;
    change([&](TimelineState &s) { s.pendingAttachments.append(file); });
    return true;
}

void TimelineNotifier::removeAttachment(int index)
{
    if (index < 0 || index >= m_state.pendingAttachments.size())
        return;
    change([index](TimelineState &s) { s.pendingAttachments.removeAt(index); });
}

void TimelineNotifier::setShownOnScreen(bool shown)
{
    NotificationService &notifications = m_container.read(notificationServiceProvider);
    const QString id = QString::number(m_conversationId);
    if (shown)
        notifications.setActiveConversation(id);
    else if (notifications.activeConversationId() == id)
        notifications.setActiveConversation(std::nullopt);
}

bool TimelineNotifier::isActiveConversation() const
{
    return m_container.read(notificationServiceProvider).activeConversationId()
        == QString::number(m_conversationId);
}

void TimelineNotifier::subscribeToRealtime()
{
    m_webSocket->subscribeToConversation(m_conversationId);
    QObject::disconnect(m_received);
    QObject::disconnect(m_sent);
    QObject::disconnect(m_status);
    QObject::disconnect(m_reconnected);
    MessagingWebSocketService *ws = m_webSocket.get();
    m_received = QObject::connect(
        ws, &MessagingWebSocketService::messageReceived, this, &TimelineNotifier::handleNewMessage);
    m_sent = QObject::connect(
        ws, &MessagingWebSocketService::messageSent, this, &TimelineNotifier::handleNewMessage);
    m_status = QObject::connect(
        ws, &MessagingWebSocketService::messageStatusUpdated, this, &TimelineNotifier::handleStatus);
    // Only the timeline on screen: another one loads afresh when it is opened.
    m_reconnected = QObject::connect(ws, &MessagingWebSocketService::reconnected, this, [this] {
        if (isActiveConversation())
            catchUp();
    });
}

// What was sent while the connection was down came as no event: the newest page has it.
QCoro::Task<void> TimelineNotifier::catchUp()
{
    const quint64 generation = m_generation;
    const QPointer<TimelineNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    try {
        const MessagesResponse page = co_await repository->fetchMessages(m_conversationId);
        if (!alive || generation != m_generation)
            co_return;
        if (merge(page.messages) && isActiveConversation())
            markReadInBackground();
    } catch (...) {
        // The messages shown stay; the next reconnect or opening tries again.
        if (alive)
            qCWarning(lcMessaging).noquote()
                << "Could not catch up conversation" << m_conversationId << failureText();
    }
}

// By id: a message already shown takes the server's copy, a new one goes in at its time.
// True when an inbound message was added.
bool TimelineNotifier::merge(const QList<TimelineMessage> &page)
{
    const auto later = [](const TimelineMessage &a, const TimelineMessage &b) {
        return a.createdAt > b.createdAt || (a.createdAt == b.createdAt && a.id > b.id);
    };
    bool changed = false;
    bool inboundAdded = false;
    QList<TimelineMessage> &shown = m_state.messages;
    for (const TimelineMessage &m : page) {
        if (m_ids.contains(m.id)) {
            for (qsizetype i = shown.size() - 1; i >= 0; --i) {
                if (shown.at(i).id != m.id)
                    continue;
                if (shown.at(i) != m) {
                    shown[i] = m;
                    m_model.rowChanged(int(i));
                    changed = true;
                }
                break;
            }
            continue;
        }
        qsizetype at = shown.size();
        while (at > 0 && later(shown.at(at - 1), m))
            --at;
        m_model.beginInsert(int(at), 1);
        shown.insert(at, m);
        m_ids.insert(m.id);
        m_model.endInsert();
        changed = true;
        inboundAdded = inboundAdded || m.direction == MessageDirection::inbound;
    }
    if (changed)
        emit stateChanged();
    return inboundAdded;
}

void TimelineNotifier::handleNewMessage(const TimelineMessage &received)
{
    // A line's message that names no conversation belongs to no timeline (the inbox reloads).
    if (received.conversationId != m_conversationId)
        return;
    const TimelineMessage message = asSeenByUser(received, m_container);
    if (m_ids.contains(message.id))
        return;
    if (m_sendsUnderWay > 0 && message.direction == MessageDirection::outbound)
        m_outboundArrivals.append(message);
    append(message);
    emit stateChanged();
    if (isActiveConversation())
        markReadInBackground();
    m_container.read(conversationsProvider).updateConversationPreview(m_conversationId, message);
}

// One read mark at a time: a burst of messages costs one more request, not one each.
QCoro::Task<void> TimelineNotifier::markReadCoalesced()
{
    if (m_markingRead) {
        m_markReadAgain = true;
        co_return;
    }
    m_markingRead = true;
    const QPointer<TimelineNotifier> alive(this);
    const std::shared_ptr<MessagingRepository> repository = m_repository;
    const qint64 id = m_conversationId;
    do {
        if (alive)
            m_markReadAgain = false;
        try {
            co_await repository->markAsRead(id);
            if (alive && !m_markReadAgain)
                showAsRead();
        } catch (...) {
            // A failed read mark after a new message changes nothing on screen.
        }
    } while (alive && m_markReadAgain);
    if (alive)
        m_markingRead = false;
}

void TimelineNotifier::markReadInBackground()
{
    markReadCoalesced();
}

void TimelineNotifier::handleStatus(const MessageStatusUpdate &update)
{
    for (qsizetype i = 0; i < m_state.messages.size(); ++i) {
        if (m_state.messages.at(i).id != update.messageId || m_state.messages.at(i).status == update.status)
            continue;
        m_state.messages[i].status = update.status;
        m_model.rowChanged(int(i));
        emit stateChanged();
    }
}

} // namespace olvex
