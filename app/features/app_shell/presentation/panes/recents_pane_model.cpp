#include "recents_pane_model.h"

#include "pane_navigation.h"
#include "pane_rules.h"

#include "features/calls/presentation/history/history_rules.h"
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

namespace olvex {

RecentsPaneModel::RecentsPaneModel(QObject *parent)
    : PaneRowsModel(parent)
    , m_calls(ProviderContainer::current().readShared(recentCallsProvider))
    , m_conversations(ProviderContainer::current().readShared(conversationsProvider))
    , m_callerId(ProviderContainer::current().readShared(selectedCallerIdProvider))
{
    connect(m_calls.get(), &RecentCallsNotifier::stateChanged, this, &RecentsPaneModel::rebuild);
    connect(m_callerId.get(), &SelectedCallerIdNotifier::stateChanged, this, &RecentsPaneModel::rebuild);
    connect(m_conversations.get(), &ConversationsNotifier::stateChanged, this, [this] {
        if (m_conversations->state().phoneNumbers != m_lines) {
            m_lines = m_conversations->state().phoneNumbers;
            rebuild();
        }
    });
    m_lines = m_conversations->state().phoneNumbers;
    rebuild();
}

void RecentsPaneModel::start()
{
    const RecentCallsState &s = state();
    if (s.calls.isEmpty() && !s.isLoading && s.hasMore && !s.error)
        m_calls->load();
}

QString RecentsPaneModel::lineNumber() const
{
    const std::optional<qint64> &line = m_callerId->state();
    if (!line)
        return {};
    for (const PhoneNumber &p : m_lines)
        if (p.id == *line)
            return p.number;
    return {};
}

void RecentsPaneModel::rebuild()
{
    QList<CallRecord> rows;
    for (const CallRecord &call : panes::callsOfLine(state().calls, lineNumber()))
        if (panes::callMatches(call, query()))
            rows.append(call);
    setRows(std::move(rows));
}

// The server's count of all the user's calls, not the rows the line and the search leave.
QString RecentsPaneModel::subtitle() const
{
    return panes::callCountText(state().total);
}

QString RecentsPaneModel::view() const
{
    return state().error && state().calls.isEmpty() ? QStringLiteral("error") : QStringLiteral("list");
}

void RecentsPaneModel::openRow(const CallRecord &call)
{
    panes::go(QStringLiteral("/recents/call/") + QString::number(call.id));
}

QVariant RecentsPaneModel::rowData(const CallRecord &c, int role) const
{
    switch (role) {
    case CallIdRole:
        return c.id;
    case NameRole:
        return c.displayName();
    case TimeAgoRole:
        return c.timeAgo();
    case KindRole:
        return callKind(c);
    case KindIconRole:
        return callKindLook(callKind(c), CallKindView::pane).icon;
    case KindColorRole:
        return callKindLook(callKind(c), CallKindView::pane).color;
    case DurationRole:
        return c.formattedDuration();
    case RecordingRole:
        return c.hasRecording;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecentsPaneModel::rowRoleNames() const
{
    return { { CallIdRole, "callId" }, { NameRole, "name" }, { TimeAgoRole, "timeAgo" }, { KindRole, "kind" },
        { KindIconRole, "kindIcon" }, { KindColorRole, "kindColor" }, { DurationRole, "duration" },
        { RecordingRole, "hasRecording" } };
}

CallCardModel::CallCardModel(QObject *parent)
    : QObject(parent)
    , m_calls(ProviderContainer::current().readShared(recentCallsProvider))
{
    connect(m_calls.get(), &RecentCallsNotifier::stateChanged, this, &CallCardModel::update);
}

void CallCardModel::setCallId(qint64 id)
{
    m_id = id;
    update();
}

void CallCardModel::update()
{
    m_call.reset();
    for (const CallRecord &call : m_calls->state().calls)
        if (call.id == m_id) {
            m_call = call;
            break;
        }
    emit changed();
}

QString CallCardModel::time() const
{
    return m_call ? callDetailTimeText(callTime(*m_call)) : QString();
}

} // namespace olvex
