#pragma once

#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "pane_list_model.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace olvex {

class SelectedCallerIdNotifier;

// The messages list pane: the inbox line's conversations under the pane's search, an inbox
// that follows the outbound line to a line with messaging, and "New message".
class MessagesPaneModel : public PaneRowsModel<ConversationRows::Row> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)

public:
    // Roles besides `selected`: conversationId, name, initials, subtitle (the last message, else the
    // number), unreadCount, weekday (of the last message, empty when unknown).
    enum Role {
        ConversationIdRole = SelectedRole + 1,
        NameRole,
        InitialsRole,
        SubtitleRole,
        UnreadRole,
        WeekdayRole
    };

    explicit MessagesPaneModel(QObject *parent = nullptr);

    QString view() const override;
    QString errorText() const override { return state().errorText(); }
    bool canCreate() const { return state().selectedPhoneNumberId.has_value(); }

    // Entering the section: load what the inbox lacks (run once, after the pane is built).
    Q_INVOKABLE void start(bool userAsked = false);
    void retry() override { start(true); }
    Q_INVOKABLE void newMessage();

protected:
    QVariant rowData(const ConversationRows::Row &conversation, int role) const override;
    QHash<int, QByteArray> rowRoleNames() const override;
    void openRow(const ConversationRows::Row &conversation) override;
    void search(const QString &) override { rebuild(); }

private:
    const ConversationsState &state() const { return m_conversations->state(); }
    void followCallerLine();
    void followConversation(int from, int to);
    void rebuild();

    std::shared_ptr<ConversationsNotifier> m_conversations;
    std::shared_ptr<SelectedCallerIdNotifier> m_callerId;
    bool m_started = false;
    // The rows already follow the state change that is being announced.
    bool m_followed = false;
};

} // namespace olvex
