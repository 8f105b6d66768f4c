#include "conversation_list_model.h"

#include "features/messaging/presentation/messaging_texts.h"

#include <QSet>

#include <algorithm>

namespace olvex {

ConversationListModel::ConversationListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

void ConversationListModel::setConversations(const QList<Conversation> &conversations)
{
    QSet<qint64> ids;
    for (const Conversation &c : conversations)
        ids.insert(c.id);
    if (ids.size() != conversations.size()) { // ids repeat: no row can be followed
        beginResetModel();
        m_conversations = conversations;
        endResetModel();
        return;
    }
    // Rows that went, then each row brought to its place by a move or an insert, so that
    // the view keeps the delegates of the rows that stay.
    for (qsizetype i = m_conversations.size() - 1; i >= 0; --i) {
        if (ids.contains(m_conversations.at(i).id))
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_conversations.removeAt(i);
        endRemoveRows();
    }
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        const Conversation &next = conversations.at(i);
        const auto from = std::find_if(m_conversations.begin() + i, m_conversations.end(),
            [&](const Conversation &c) { return c.id == next.id; });
        if (from == m_conversations.end()) {
            beginInsertRows({}, int(i), int(i));
            m_conversations.insert(i, next);
            endInsertRows();
            continue;
        }
        const qsizetype at = from - m_conversations.begin();
        if (at != i) {
            beginMoveRows({}, int(at), int(at), {}, int(i));
            m_conversations.move(at, i);
            endMoveRows();
        }
        if (!(m_conversations.at(i) == next)) {
            m_conversations[i] = next;
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_conversations.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_conversations.size())
        return {};
    const Conversation &c = m_conversations.at(index.row());
    switch (role) {
    case IdRole: return c.id;
    case DisplayNameRole: return c.displayName();
    case InitialsRole: return c.displayInitials();
    case AvatarUrlRole: return messaging_texts::avatarUrl(c);
    case AvatarColorRole: return messaging_texts::avatarColorIndex(c.displayName());
    case PreviewRole: return messaging_texts::preview(c);
    case TimeTextRole: return c.lastMessageAt ? messaging_texts::listTime(*c.lastMessageAt, m_clock()) : QString();
    case IsUnreadRole: return c.unreadCount >= 1;
    case BadgeRole: return messaging_texts::unreadBadge(c.unreadCount);
    default: return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return { { IdRole, "conversationId" }, { DisplayNameRole, "displayName" }, { InitialsRole, "initials" },
        { AvatarUrlRole, "avatarUrl" }, { AvatarColorRole, "avatarColor" }, { PreviewRole, "preview" },
        { TimeTextRole, "timeText" }, { IsUnreadRole, "isUnread" }, { BadgeRole, "badge" } };
}

} // namespace olvex
