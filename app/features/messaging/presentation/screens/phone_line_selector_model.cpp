/*
 * Lists the user's phone lines for a dropdown and works out which one is current. The lines are a
 * copy of those in the conversations state, refreshed by follow, while the current index is not
 * stored but derived from both notifiers on each read. A choice goes to the notifiers only; the
 * dropdown moves when their signals come back.
 */
#include "phone_line_selector_model.h"

#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "core/state/provider_container.h"

namespace olvex {

PhoneLineSelectorModel::PhoneLineSelectorModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_conversations(&ProviderContainer::current().read(conversationsProvider))
    , m_caller(&ProviderContainer::current().read(selectedCallerIdProvider))
{
    connect(m_conversations, &ConversationsNotifier::stateChanged, this, &PhoneLineSelectorModel::follow);
    connect(m_caller, &SelectedCallerIdNotifier::stateChanged, this,
        &PhoneLineSelectorModel::currentIndexChanged);
    follow();
}

void PhoneLineSelectorModel::follow()
{
    // The model is reset only when the lines differ, since the conversations state changes for
    // many other reasons.
    if (m_conversations && m_conversations->state().phoneNumbers != m_lines) {
        beginResetModel();
        m_lines = m_conversations->state().phoneNumbers;
        endResetModel();
        emit linesChanged();
    }
    // Announced even with the same lines, because the selected inbox may have moved. It comes
    // after the reset, as currentIndex searches m_lines.
    emit currentIndexChanged();
}

int PhoneLineSelectorModel::indexOf(std::optional<qint64> id) const
{
    // Without an id the loop does not run and the answer is -1, the same as for an id not among
    // the lines.
    for (qsizetype i = 0; id && i < m_lines.size(); ++i) {
        if (m_lines.at(i).id == *id)
            return int(i);
    }
    return -1;
}

int PhoneLineSelectorModel::currentIndex() const
{
    if (m_lines.isEmpty())
        return -1;
    if (const int caller = indexOf(m_caller ? m_caller->state() : std::nullopt); caller >= 0)
        return caller;
    if (m_inbox && m_conversations) {
        if (const int inbox = indexOf(m_conversations->state().selectedPhoneNumberId); inbox >= 0)
            return inbox;
    }
    return 0;
}

void PhoneLineSelectorModel::choose(int index)
{
    if (index < 0 || index >= m_lines.size() || !m_caller)
        return;
    const qint64 id = m_lines.at(index).id;
    if (m_inbox)
        chooseInbox(id);
    else
        m_caller->startSelect(id);
}

QCoro::Task<void> PhoneLineSelectorModel::chooseInbox(qint64 id)
{
    // Local weak pointers let the rest run without touching this object, which may be destroyed
    // while select is awaited.
    const QPointer<SelectedCallerIdNotifier> caller = m_caller;
    const QPointer<ConversationsNotifier> conversations = m_conversations;
    co_await caller->select(id);
    // The messages pane moves the inbox along with the caller line; moving it again would
    // load the same conversations twice.
    if (conversations && conversations->state().selectedPhoneNumberId != id)
        co_await conversations->selectPhoneNumber(id);
}

int PhoneLineSelectorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant PhoneLineSelectorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const PhoneNumber &line = m_lines.at(index.row());
    switch (role) {
    case IdRole:
        return line.id;
    case LabelRole:
        return line.formattedNumber;
    default:
        return {};
    }
}

QHash<int, QByteArray> PhoneLineSelectorModel::roleNames() const
{
    return { { IdRole, "lineId" }, { LabelRole, "label" } };
}

} // namespace olvex
