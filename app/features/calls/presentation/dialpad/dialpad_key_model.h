#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The twelve keys of a telephone pad, row by row, with the letters printed under each.
class DialpadKeyModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    // Roles: key ("1"…"9", "*", "0", "#"), letters ("ABC", "+" under "0", empty where a key has none).
    enum Role { KeyRole = Qt::UserRole + 1, LettersRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace olvex
