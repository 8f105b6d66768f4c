#include "conversation_list_model.h"

#include "features/messaging/presentation/messaging_texts.h"

#include <algorithm>

namespace olvex {

ConversationListModel::ConversationListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

void ConversationListModel::setConversations(const QList<Conversation> &conversations)
{
    const bool sameRows = conversations.size() == m_conversations.size()
        && std::equal(conversations.begin(), conversations.end(), m_conversations.begin(),
            [](const Conversation &a, const Conversation &b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_conversations = conversations;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        if (conversations.at(i) == m_conversations.at(i))
            continue;
        m_conversations[i] = conversations.at(i);
        emit dataChanged(index(int(i)), index(int(i)));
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
