#pragma once

#include "attachment_list_model.h"

#include "features/messaging/domain/entities/conversation.h"
#include "features/messaging/presentation/providers/timeline_messages_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvex {

class ContactActions;
class ConversationsNotifier;
class TimelineNotifier;

// One conversation's page: the header, which body shows, the composer's rules, attachments
// from the picker and from drops, and when the list jumps to its end. Made by the page with
// the route's id and conversation; while it lives, the conversation counts as open.
class TimelineScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 conversationId READ conversationId WRITE setConversationId NOTIFY timelineChanged)
    Q_PROPERTY(QVariant conversation READ conversationValue WRITE setConversation NOTIFY headerChanged)
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString number READ number NOTIFY headerChanged)
    Q_PROPERTY(bool hasContact READ hasContact NOTIFY headerChanged)
    Q_PROPERTY(olvex::TimelineMessagesModel *messages READ messages NOTIFY timelineChanged)
    Q_PROPERTY(olvex::AttachmentListModel *attachments READ attachments CONSTANT)
    Q_PROPERTY(Body body READ body NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY stateChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasAttachments READ hasAttachments NOTIFY stateChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY stateChanged)
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY draggingChanged)
    // The refusal of a picked or dropped file to show now (red, one bar each); empty when none waits.
    Q_PROPERTY(QString rejection READ rejection NOTIFY rejectionChanged)

public:
    enum class Body { Loading, Error, Empty, List };
    Q_ENUM(Body)

    explicit TimelineScreenModel(QObject *parent = nullptr);
    ~TimelineScreenModel() override;

    qint64 conversationId() const { return m_conversationId; }
    void setConversationId(qint64 id);
    QVariant conversationValue() const;
    void setConversation(const QVariant &conversation);
    QString title() const;
    QString number() const;
    bool hasContact() const;
    TimelineMessagesModel *messages() const;
    AttachmentListModel *attachments() { return &m_attachments; }
    Body body() const;
    QString errorText() const;
    bool isSending() const;
    bool isLoadingMore() const;
    bool hasAttachments() const;
    QString hint() const;
    bool dragging() const { return m_dragging; }
    void setDragging(bool dragging);

    Q_INVOKABLE void retry();
    // Sends the trimmed text with the pending attachments; false (keep the text) when there
    // is nothing to send or a send is under way.
    Q_INVOKABLE bool send(const QString &text);
    Q_INVOKABLE void removeAttachment(int index);
    Q_INVOKABLE void pickImages() { addPicked(true); }
    Q_INVOKABLE void pickMedia() { addPicked(false); }
    Q_INVOKABLE void drop(const QList<QUrl> &urls) { addDropped(urls); }
    // The list's distance from its top after a scroll: near the top, older messages load.
    Q_INVOKABLE void scrolled(qreal distanceFromTop);
    // `context` is an item of the page, for the sheets and the message bar.
    Q_INVOKABLE void call(QQuickItem *context);
    Q_INVOKABLE void showContact(QQuickItem *context);
    QString rejection() const { return m_rejections.value(0); }
    // The bar of the current refusal has gone: the next one, if any.
    Q_INVOKABLE void rejectionShown();

signals:
    void rejectionChanged();
    void timelineChanged();
    void headerChanged();
    void stateChanged();
    void draggingChanged();
    void jumpToEnd(bool animated);
    // Older messages are about to go in front of the list, and went in: the view keeps the
    // rows being read where they are.
    void holdPlace();
    void restorePlace(int inserted);
    void messageBar(const QString &text);
    // A failed send is told in the message bar and gives its text back to the composer.
    void draftRestored(const QString &text);

private:
    void start();
    void leave();
    QCoro::Task<void> loadThenJump(QPointer<TimelineNotifier> timeline);
    std::optional<Conversation> shown() const;
    QCoro::Task<void> addPicked(bool images);
    QCoro::Task<void> addDropped(QList<QUrl> urls);
    QCoro::Task<void> addValid(QList<AppFile> files);
    void queueRejection(const QString &text);

    QPointer<ConversationsNotifier> m_conversations;
    QPointer<TimelineNotifier> m_timeline;
    ContactActions *m_actions;
    qint64 m_conversationId = -1;
    std::optional<Conversation> m_passed;
    // A contact created from this page for a conversation that had none.
    SharedValue<ConversationContact> m_added;
    AttachmentListModel m_attachments;
    bool m_dragging = false;
    QStringList m_rejections;
    int m_lastCount = 0;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace olvex
