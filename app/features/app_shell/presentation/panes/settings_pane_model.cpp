#include "settings_pane_model.h"

#include "pane_navigation.h"
#include "pane_rules.h"

namespace olvex {

void SettingsPaneModel::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    emit dataChanged(index(0), index(rowCount() - 1), { SelectedRole });
}

void SettingsPaneModel::open(int row)
{
    if (row >= 0 && row < rowCount())
        panes::go(QString::fromLatin1(panes::settingsEntries()[row].path));
}

int SettingsPaneModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(panes::settingsEntries().size());
}

QVariant SettingsPaneModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const panes::SettingsEntry &entry = panes::settingsEntries()[index.row()];
    switch (role) {
    case LabelRole:
        return QString::fromLatin1(entry.label);
    case PathRole:
        return QString::fromLatin1(entry.path);
    case IconRole:
        return QString::fromLatin1(entry.icon);
    case SelectedRole:
        return panes::settingsEntryAt(m_path) == index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsPaneModel::roleNames() const
{
    return { { LabelRole, "label" }, { PathRole, "path" }, { IconRole, "icon" },
        { SelectedRole, "selected" } };
}

} // namespace olvex
