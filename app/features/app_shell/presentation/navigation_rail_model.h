#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The unread total of the rail's Messages item: the sum over all of the user's lines.
struct PhoneNumber;
qint64 unreadTotal(const QList<PhoneNumber> &lines);

// The items of the navigation rail, Settings last, and which one the shell's location
// selects (a page below a section keeps the section selected).
class NavigationRailModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)

public:
    // Roles: label, path, icon, selectedIcon, selected (the location lies under `path`), badge (the
    // unread message count on the messages row, 0 elsewhere).
    enum Role { LabelRole = Qt::UserRole + 1, PathRole, IconRole, SelectedIconRole, SelectedRole, BadgeRole };

    explicit NavigationRailModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString &location() const { return m_location; }
    void setLocation(const QString &location);
signals:
    void locationChanged();

private:
    void setUnreadMessages(qint64 count);

    QString m_location;
    qint64 m_unreadMessages = 0;
};

} // namespace olvex
