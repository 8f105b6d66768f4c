#pragma once

#include "features/messaging/domain/entities/conversation_rows.h"

#include "core/utils/keyed_rows_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace olvex {

// The conversation rows as the list shows them: names, preview, time and unread marks.
class ConversationListModel : public KeyedRowsModel<ConversationRows::Row> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ConversationsScreenModel")
public:
    // Roles: conversationId, displayName, initials, avatarUrl, avatarColor (an index into the avatar
    // colours), preview, timeText, isUnread, badge ("99+" from 100 on, empty when all is read).
    enum Role {
        IdRole = Qt::UserRole + 1,
        DisplayNameRole,
        InitialsRole,
        AvatarUrlRole,
        AvatarColorRole,
        PreviewRole,
        TimeTextRole,
        IsUnreadRole,
        BadgeRole,
    };

    using Clock = std::function<QDateTime()>;
    explicit ConversationListModel(QObject *parent = nullptr);

    // Rows keep their identity by id: a reorder moves rows, so only changed rows redraw. The rows
    // are shared with the list, not copied.
    void setConversations(const ConversationRows &conversations) { setRows(conversations.rows()); }
    // One conversation of `conversations`, which these rows mirror, changed and moved from `from` to
    // `to`: followed by one row. False when the rows do not mirror it.
    bool followConversation(const ConversationRows &conversations, int from, int to);
    qsizetype size() const { return rows().size(); }
    const Conversation &at(qsizetype row) const { return *rows().at(row); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Clock m_clock;
};

} // namespace olvex
