/*
 * Presents shared conversation rows to a view and works out their texts when the view asks. Whole
 * lists come in through setConversations, while followConversation applies a single change as one
 * row step and tells the caller when that is not possible.
 */
#include "conversation_list_model.h"

#include "features/messaging/presentation/messaging_texts.h"

namespace olvex {

ConversationListModel::ConversationListModel(QObject *parent)
    : KeyedRowsModel(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

bool ConversationListModel::followConversation(const ConversationRows &conversations, int from, int to)
{
    // Both indexes must be in range. With rows 7, 8, 9 and conversation 9 moving to the top, from
    // is 2 and to is 0: the old row 2 and the new row 0 both have id 9, so one move is enough. A
    // different size or id means the rows are out of step.
    if (rows().size() != conversations.size() || rows().at(from)->id != conversations.at(to).id)
        return false;
    followRow(from, to, conversations.rows().at(to));
    return true;
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows().size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const Conversation &c = *rows().at(index.row());
    switch (role) {
    case IdRole:
        return c.id;
    case DisplayNameRole:
        return c.displayName();
    case InitialsRole:
        return c.displayInitials();
    case AvatarUrlRole:
        return messaging_texts::avatarUrl(c);
    case AvatarColorRole:
        return messaging_texts::avatarColorIndex(c.displayName());
    case PreviewRole:
        return messaging_texts::preview(c);
    case TimeTextRole:
        // The clock is read on each request, so the text is relative to the moment of asking; a
        // conversation without messages gives an empty text.
        return c.lastMessageAt ? messaging_texts::listTime(*c.lastMessageAt, m_clock()) : QString();
    case IsUnreadRole:
        return c.unreadCount >= 1;
    case BadgeRole:
        return messaging_texts::unreadBadge(c.unreadCount);
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return { { IdRole, "conversationId" }, { DisplayNameRole, "displayName" }, { InitialsRole, "initials" },
        { AvatarUrlRole, "avatarUrl" }, { AvatarColorRole, "avatarColor" }, { PreviewRole, "preview" },
        { TimeTextRole, "timeText" }, { IsUnreadRole, "isUnread" }, { BadgeRole, "badge" } };
}

} // namespace olvex
