#include "messages_pane_model.h"

#include "pane_navigation.h"
#include "pane_rules.h"

#include "features/calls/presentation/providers/selected_caller_id_notifier.h"

namespace olvex {

MessagesPaneModel::MessagesPaneModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_conversations(ProviderContainer::current().readShared(conversationsProvider))
    , m_callerId(ProviderContainer::current().readShared(selectedCallerIdProvider))
{
    connect(m_conversations.get(), &ConversationsNotifier::stateChanged, this, &MessagesPaneModel::rebuild);
    // Only changes count: the line selected when the pane opens is left as it is.
    connect(m_callerId.get(), &SelectedCallerIdNotifier::stateChanged, this, &MessagesPaneModel::followCallerLine);
    rebuild();
}

void MessagesPaneModel::setSelectedId(const QVariant &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { SelectedRole });
}

void MessagesPaneModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    rebuild();
}

void MessagesPaneModel::start()
{
    switch (panes::messagesStartCheck(state())) {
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
    else
        emit changed(); // the selector shows the caller line when it has messaging
}

void MessagesPaneModel::chooseLine(int index)
{
    if (index >= 0 && index < state().phoneNumbers.size())
        selectLine(state().phoneNumbers[index].id);
}

QCoro::Task<void> MessagesPaneModel::selectLine(qint64 id)
{
    // Both live in the provider container, not in this pane, which may close meanwhile.
    const auto callerId = m_callerId;
    const auto conversations = m_conversations;
    co_await callerId->select(id);
    if (conversations->state().selectedPhoneNumberId != id)
        co_await conversations->selectPhoneNumber(id);
}

void MessagesPaneModel::newMessage()
{
    if (canCreate())
        panes::go(QStringLiteral("/messages/new"), QVariant(*state().selectedPhoneNumberId));
}

void MessagesPaneModel::open(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const Conversation &c = m_rows[row];
    panes::go(QStringLiteral("/messages/timeline/") + QString::number(c.id), QVariant::fromValue(c));
}

void MessagesPaneModel::rebuild()
{
    QList<Conversation> rows;
    for (const Conversation &c : state().conversations)
        if (panes::conversationMatches(c, m_query))
            rows.append(c);
    if (rows != m_rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    emit changed();
}

QString MessagesPaneModel::view() const
{
    const ConversationsState &s = state();
    if (s.isLoadingConversations)
        return QStringLiteral("loading");
    if (m_rows.isEmpty() && s.error && s.conversations.isEmpty() && !s.isLoading)
        return QStringLiteral("error");
    return m_rows.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString MessagesPaneModel::errorText() const { return state().errorText(); }

QStringList MessagesPaneModel::lineLabels() const
{
    QStringList labels;
    for (const PhoneNumber &line : state().phoneNumbers)
        labels.append(line.formattedNumber);
    return labels;
}

int MessagesPaneModel::lineIndex() const { return panes::inboxSelectorIndex(state(), m_callerId->state()); }

int MessagesPaneModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MessagesPaneModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Conversation &c = m_rows[index.row()];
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
    case SelectedRole:
        return m_selectedId.isValid() && m_selectedId.toLongLong() == c.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessagesPaneModel::roleNames() const
{
    return { { ConversationIdRole, "conversationId" }, { NameRole, "name" }, { InitialsRole, "initials" },
        { SubtitleRole, "subtitle" }, { UnreadRole, "unreadCount" }, { WeekdayRole, "weekday" }, { SelectedRole, "selected" } };
}

} // namespace olvex
