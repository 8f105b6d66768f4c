#include "pane_list_model.h"

namespace olvex {

void PaneListModel::setSelectedId(const QVariant &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
    if (const int rows = rowCount(); rows > 0)
        emit dataChanged(index(0), index(rows - 1), { SelectedRole });
}

void PaneListModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    const QString previous = std::exchange(m_query, query);
    emit queryChanged();
    search(previous);
}

} // namespace olvex
