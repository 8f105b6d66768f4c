#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The settings pane's menu: General, Profile and Audio, the one the path names selected.
class SettingsPaneModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)

public:
    // Roles: label, path, icon, selected (the entry `path` belongs to).
    enum Role { LabelRole = Qt::UserRole + 1, PathRole, IconRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString &path() const { return m_path; }
    void setPath(const QString &path);

    Q_INVOKABLE void open(int row);

signals:
    void pathChanged();

private:
    QString m_path;
};

} // namespace olvex
