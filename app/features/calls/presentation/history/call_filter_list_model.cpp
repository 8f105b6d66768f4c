#include "call_filter_list_model.h"

#include <array>

namespace olvex {

namespace {
const std::array<QString, 4> s_labels { QStringLiteral("All"), QStringLiteral("Missed"),
    QStringLiteral("Incoming"), QStringLiteral("Outgoing") };
} // namespace

void CallFilterListModel::setCount(int count)
{
    if (count == m_count)
        return;
    beginResetModel();
    m_count = count;
    endResetModel();
}

void CallFilterListModel::setSelected(int filter)
{
    if (filter == m_selected)
        return;
    const int old = m_selected;
    m_selected = filter;
    for (int row : { old, filter })
        if (row >= 0 && row < m_count)
            emit dataChanged(index(row), index(row), { SelectedRole });
}

int CallFilterListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant CallFilterListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return {};
    switch (role) {
    case LabelRole:
        return s_labels.at(size_t(index.row()));
    case SelectedRole:
        return index.row() == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> CallFilterListModel::roleNames() const
{
    return { { LabelRole, "label" }, { SelectedRole, "selected" } };
}

} // namespace olvex
