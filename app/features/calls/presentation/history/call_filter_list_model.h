#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The kind filter chips of a history view: a row's index is its filter's value, and one row
// is the selected one.
class CallFilterListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    // Roles: label, selected.
    enum Role { LabelRole = Qt::UserRole + 1, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    // The first `count` filters: two on the desktop panel, four on the screen.
    void setCount(int count);
    void setSelected(int filter);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    int m_count = 4;
    int m_selected = 0;
};

} // namespace olvex
