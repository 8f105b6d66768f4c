#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The actions a conversation row's swipe reveals, in their order: Archive, then Delete.
class SwipeActionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    // Roles: label, symbol (the icon), tint, choice (the action's number, handed back when chosen).
    enum Role { LabelRole = Qt::UserRole + 1, IconRole, ColorRole, ActionRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace olvex
