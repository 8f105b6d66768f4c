#include "messages_pane_model.h"

#include "pane_navigation.h"
#include "pane_rules.h"

#include "features/calls/presentation/providers/selected_caller_id_notifier.h"

#include <utility>

namespace olvex {

MessagesPaneModel::MessagesPaneModel(QObject *parent)
    : PaneRowsModel(parent)
    , m_conversations(ProviderContainer::current().readShared(conversationsProvider))
    , m_callerId(ProviderContainer::current().readShared(selectedCallerIdProvider))
{
    connect(m_conversations.get(), &ConversationsNotifier::conversationChanged, this,
        &MessagesPaneModel::followConversation);
    connect(m_conversations.get(), &ConversationsNotifier::stateChanged, this, &MessagesPaneModel::rebuild);
    // Only changes count: the line selected when the pane opens is left as it is.
    connect(m_callerId.get(), &SelectedCallerIdNotifier::stateChanged, this,
        &MessagesPaneModel::followCallerLine);
    rebuild();
}

void MessagesPaneModel::start(bool userAsked)
{
    m_started = true;
    switch (panes::messagesStartCheck(state(), userAsked)) {
    case panes::MessagesStart::LoadLines:
        m_conversations->loadPhoneNumbers();
        break;
    case panes::MessagesStart::ReloadConversations:
        m_conversations->selectPhoneNumber(*state().selectedPhoneNumberId);
        break;
    case panes::MessagesStart::Nothing:
        break;
    }
}

void MessagesPaneModel::followCallerLine()
{
    if (const auto line = panes::inboxLineToFollow(state(), m_callerId->state()))
        m_conversations->selectPhoneNumber(*line);
}

void MessagesPaneModel::newMessage()
{
    if (canCreate())
        panes::go(QStringLiteral("/messages/new"), QVariant(*state().selectedPhoneNumberId));
}

void MessagesPaneModel::openRow(const ConversationRows::Row &c)
{
    panes::go(QStringLiteral("/messages/timeline/") + QString::number(c->id), QVariant::fromValue(*c));
}

// Unsearched, the rows are the inbox itself, shared with it: a message in or out moves one row.
// Searched rows are matched again in full.
void MessagesPaneModel::followConversation(int from, int to)
{
    const ConversationRows &list = state().conversations;
    if (!query().isEmpty() || rows().size() != list.size() || rows().at(from)->id != list.at(to).id)
        return;
    followRow(from, to, list.rows().at(to));
    m_followed = true;
}

void MessagesPaneModel::rebuild()
{
    if (std::exchange(m_followed, false)) {
        emit changed();
        return;
    }
    const QList<ConversationRows::Row> &all = state().conversations.rows();
    if (query().isEmpty()) {
        setRows(all);
        return;
    }
    QList<ConversationRows::Row> rows;
    for (const ConversationRows::Row &c : all)
        if (panes::conversationMatches(*c, query()))
            rows.append(c);
    setRows(rows);
}

QString MessagesPaneModel::view() const
{
    return panes::messagesView(state(), !rows().isEmpty(), m_started);
}

QVariant MessagesPaneModel::rowData(const ConversationRows::Row &row, int role) const
{
    const Conversation &c = *row;
    switch (role) {
    case ConversationIdRole:
        return c.id;
    case NameRole:
        return c.displayName();
    case InitialsRole:
        return c.displayInitials();
    case SubtitleRole:
        return c.lastMessageText().value_or(c.externalNumber);
    case UnreadRole:
        return c.unreadCount;
    case WeekdayRole:
        return panes::conversationWeekday(c);
    default:
        return {};
    }
}

QHash<int, QByteArray> MessagesPaneModel::rowRoleNames() const
{
    return { { ConversationIdRole, "conversationId" }, { NameRole, "name" }, { InitialsRole, "initials" },
        { SubtitleRole, "subtitle" }, { UnreadRole, "unreadCount" }, { WeekdayRole, "weekday" } };
}

} // namespace olvex
