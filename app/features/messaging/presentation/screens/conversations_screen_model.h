#pragma once

#include "conversation_list_model.h"

#include "core/routing/router.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace olvex {

class ConversationsNotifier;

// The conversation list page: which body shows, the rows, opening a conversation and the
// texts of the row actions. Made by the page; reads the messaging state of this sign-in.
class ConversationsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(olvex::ConversationListModel *conversations READ conversations CONSTANT)

public:
    enum class Body { Error, LoadingLines, NoLines, LoadingConversations, NoConversations, List };
    Q_ENUM(Body)

    // The row actions that have no server operation.
    enum class Action { Pin, Unpin, Mute, Unmute, Archive, Delete };
    Q_ENUM(Action)

    explicit ConversationsScreenModel(QObject *parent = nullptr);

    Body body() const;
    QString errorText() const;
    bool hasLines() const;
    bool canCreate() const;
    bool refreshing() const { return m_refreshing; }
    ConversationListModel *conversations() { return &m_rows; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void refresh();
    // Marks the row read and pushes its timeline.
    Q_INVOKABLE void open(int row, olvex::Router *router);
    // Pushes the new-conversation page for the inbox line.
    Q_INVOKABLE void createNew(olvex::Router *router);
    // What the options sheet and the delete dialog show for a row.
    Q_INVOKABLE QVariantMap options(int row) const;
    // A swipe action was chosen on the row: Delete asks first (`deleteAsked`); the service
    // offers no archive, which the message bar says.
    Q_INVOKABLE void swipe(int row, olvex::ConversationsScreenModel::Action action);
    // The message bar after an action that the service does not offer.
    Q_INVOKABLE static QString unavailableText(olvex::ConversationsScreenModel::Action action);

signals:
    void changed();
    void deleteAsked(int row);
    void messageBar(const QString &text);
    void refreshingChanged();

private:
    void startCheck();
    QCoro::Task<void> runRefresh();

    QPointer<ConversationsNotifier> m_notifier;
    ConversationListModel m_rows;
    bool m_refreshing = false;
    // The rows already follow the state change that is being announced.
    bool m_followed = false;
};

} // namespace olvex
