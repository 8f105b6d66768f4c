#include "caller_id_model.h"

#include "core/state/provider_container.h"
#include "features/calls/presentation/providers/caller_id_log.h"
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

namespace olvex {

CallerIdModel::CallerIdModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_conversations(ProviderContainer::current().readShared(conversationsProvider))
    , m_selection(ProviderContainer::current().readShared(selectedCallerIdProvider))
{
    connect(m_conversations.get(), &ConversationsNotifier::stateChanged, this, &CallerIdModel::takeLines);
    connect(m_selection.get(), &SelectedCallerIdNotifier::stateChanged, this, &CallerIdModel::takeSelection);
    m_lines = m_conversations->state().phoneNumbers;
}

void CallerIdModel::takeLines()
{
    const QList<PhoneNumber> &lines = m_conversations->state().phoneNumbers;
    if (lines == m_lines)
        return;
    beginResetModel();
    m_lines = lines;
    endResetModel();
    emit linesChanged();
    emit currentIndexChanged();
}

void CallerIdModel::takeSelection()
{
    if (!m_lines.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_lines.size()) - 1), { SelectedRole });
    emit currentIndexChanged();
}

int CallerIdModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant CallerIdModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const PhoneNumber &line = m_lines[index.row()];
    switch (role) {
    case IdRole:
        return line.id;
    case NumberRole:
        return line.number;
    case FormattedNumberRole:
        return line.formattedNumber;
    case SelectedRole:
        return index.row() == currentIndex();
    default:
        return {};
    }
}

QHash<int, QByteArray> CallerIdModel::roleNames() const
{
    return { { IdRole, "lineId" }, { NumberRole, "number" }, { FormattedNumberRole, "formattedNumber" },
        { SelectedRole, "selected" } };
}

int CallerIdModel::currentIndex() const
{
    const std::optional<qint64> selected = m_selection->state();
    for (qsizetype i = 0; selected && i < m_lines.size(); ++i) {
        if (m_lines[i].id == *selected)
            return static_cast<int>(i);
    }
    return -1;
}

QString CallerIdModel::currentText() const
{
    const int row = currentIndex();
    return row < 0 ? QString() : m_lines[row].formattedNumber;
}

void CallerIdModel::select(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    const PhoneNumber &line = m_lines[row];
    qCDebug(lcCallerId).noquote()
        << QStringLiteral("CALLERID_SELECT: desktop selected %1 %2").arg(line.id).arg(line.number);
    m_selection->startSelect(line.id);
}

} // namespace olvex
