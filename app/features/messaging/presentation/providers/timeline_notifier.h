#pragma once

#include "timeline_messages_model.h"
#include "timeline_state.h"

#include "core/state/provider_container.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace olvex {

class MessagingRepository;
class MessagingWebSocketService;
struct MessageStatusUpdate;

// The messages of one conversation: the newest page, older pages by the server's cursor,
// sending with attachments from the selected outbound line, and the real-time channel's new
// messages and status changes. Lives from its first read until sign-out. Never throws.
class TimelineNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by timelineProvider")
    Q_PROPERTY(olvex::TimelineState state READ state NOTIFY stateChanged)
    Q_PROPERTY(olvex::TimelineMessagesModel *messages READ messagesModel CONSTANT)
    Q_PROPERTY(qint64 conversationId READ conversationId CONSTANT)

public:
    static constexpr int maxPendingAttachments = 10;

    TimelineNotifier(ProviderContainer &container, qint64 conversationId,
        std::shared_ptr<MessagingRepository> repository, std::shared_ptr<MessagingWebSocketService> webSocket,
        QObject *parent = nullptr);

    const TimelineState &state() const { return m_state; }
    TimelineMessagesModel *messagesModel() { return &m_model; }
    qint64 conversationId() const { return m_conversationId; }

    QCoro::Task<void> load();
    QCoro::Task<void> loadMore();
    // True when sent (also when the answer timed out but the service holds the message). On
    // failure the text and the attachments stay for a retry.
    QCoro::Task<bool> sendMessage(QString content);
    Q_INVOKABLE void removeAttachment(int index);
    // False when the pending list is full.
    Q_INVOKABLE bool addAttachment(const olvex::AppFile &file);
    // The screen that shows this conversation says so; only it clears the active conversation.
    Q_INVOKABLE void setShownOnScreen(bool shown);

    Q_INVOKABLE void startLoad() { load(); }
    Q_INVOKABLE void startLoadMore() { loadMore(); }
    Q_INVOKABLE void startSendMessage(const QString &content) { sendMessage(content); }

signals:
    void stateChanged();
    // The outcome of startSendMessage, for the composer.
    void sendFinished(bool sent);

private:
    void subscribeToRealtime();
    void handleNewMessage(const TimelineMessage &message);
    void handleStatus(const MessageStatusUpdate &update);
    QCoro::Task<void> catchUp();
    QCoro::Task<std::optional<TimelineMessage>> findStoredSend(
        QString content, int attachmentCount, qsizetype arrivalsMark);
    bool merge(const QList<TimelineMessage> &page);
    bool isActiveConversation() const;
    void markReadInBackground();
    // After a read mark the server took.
    void showAsRead();
    QCoro::Task<void> markReadCoalesced();
    void append(const TimelineMessage &message);
    void replaceMessages(QList<TimelineMessage> messages);
    template <class Change> void change(Change &&apply);

    ProviderContainer &m_container;
    qint64 m_conversationId;
    std::shared_ptr<MessagingRepository> m_repository;
    std::shared_ptr<MessagingWebSocketService> m_webSocket;
    // Changed in place (the list is large and grows per event); readers get copies.
    TimelineState m_state;
    QSet<qint64> m_ids;
    TimelineMessagesModel m_model { m_state.messages };
    QMetaObject::Connection m_received;
    QMetaObject::Connection m_sent;
    QMetaObject::Connection m_status;
    QMetaObject::Connection m_reconnected;
    bool m_markingRead = false;
    bool m_markReadAgain = false;
    // Own messages the channel brought while a send was under way: a send that timed out
    // looks here first for what the service stored.
    int m_sendsUnderWay = 0;
    QList<TimelineMessage> m_outboundArrivals;
    // Bumped by every load, so that an older page or answer is dropped.
    quint64 m_generation = 0;
};

extern const ProviderFamily<TimelineNotifier, qint64> timelineProvider;

} // namespace olvex
