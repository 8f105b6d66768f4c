#pragma once

#include "conversations_state.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace olvex {

class MessagingRepository;
class MessagingWebSocketService;
struct TimelineMessage;

// The application-wide messaging state: the user's lines, the selected inbox line and its
// conversations, newest activity first, kept current by the real-time channel, with a desktop
// notification per inbound message. Operations never throw: failures become `error`.
class ConversationsNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by conversationsProvider")
    Q_PROPERTY(olvex::ConversationsState state READ state NOTIFY stateChanged)

public:
    ConversationsNotifier(ProviderContainer &container, std::shared_ptr<MessagingRepository> repository,
        std::shared_ptr<MessagingWebSocketService> webSocket, QObject *parent = nullptr);

    // How long a call-ended event waits before the recent calls are fetched again.
    static constexpr std::chrono::milliseconds callEndedRefreshDelay { 2000 };

    const ConversationsState &state() const { return m_state.get(); }

    // Loads the lines; on the first load also selects the first line and loads its inbox.
    // A second caller waits for the load under way.
    QCoro::Task<void> loadPhoneNumbers();
    QCoro::Task<void> selectPhoneNumber(qint64 phoneNumberId);
    // Reloads the selected line's conversations; nothing when no line is selected.
    QCoro::Task<void> refresh();
    // The created conversation (at the head of the list when it is on the selected line),
    // or none on failure, which `error` then tells.
    QCoro::Task<std::optional<Conversation>> createConversation(QString externalNumber, qint64 phoneNumberId);
    // Local only: the server is told when the timeline loads.
    Q_INVOKABLE void markConversationAsRead(qint64 conversationId);
    void updateConversationPreview(qint64 conversationId, const TimelineMessage &message);

    Q_INVOKABLE void startLoadPhoneNumbers() { loadPhoneNumbers(); }
    // The lines' unread counts after a read mark: a load already under way was asked before the
    // mark reached the server, so one more follows it.
    void startRefreshLineCounts();
    Q_INVOKABLE void startSelectPhoneNumber(qint64 phoneNumberId) { selectPhoneNumber(phoneNumberId); }
    Q_INVOKABLE void startRefresh() { refresh(); }

signals:
    void stateChanged();
    // Just before its stateChanged: one conversation changed and moved from `from` to `to` (the
    // same when it stayed), nothing else did. A mirror of the list can follow it row by row.
    void conversationChanged(int from, int to);
    void phoneNumbersLoadFinished();

private:
    // Connects the real-time channel and subscribes the lines and call channels after every
    // successful load of the lines.
    void startRealtimeSetup();
    QCoro::Task<void> realtimeSetup();
    void handleNewMessage(const TimelineMessage &message);
    void setState(ConversationsState next);

    ProviderContainer &m_container;
    std::shared_ptr<MessagingRepository> m_repository;
    std::shared_ptr<MessagingWebSocketService> m_webSocket;
    StateCell<ConversationsState> m_state;
    QMetaObject::Connection m_receivedSubscription;
    QMetaObject::Connection m_sentSubscription;
    QMetaObject::Connection m_reconnectedSubscription;
    // Bumped by every selection, so that an older line's list is never stored.
    quint64 m_conversationsGeneration = 0;
    // Why the selected line's list could not be loaded: a reload of the lines keeps saying so.
    std::optional<QString> m_conversationsFailure;
    bool m_linesAgain = false;
    // A message reaches us on several channels; each is counted and notified once.
    QSet<qint64> m_countedMessageIds;
    QSet<qint64> m_notifiedMessageIds;
};

extern const Provider<ConversationsNotifier> conversationsProvider;

} // namespace olvex
