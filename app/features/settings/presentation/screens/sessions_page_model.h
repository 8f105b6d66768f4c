#pragma once

#include "features/settings/domain/session.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace olvex {

class SettingsController;

// One group of session tiles, as the view shows them.
class SessionRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SessionsPageModel")
public:
    // Roles: sessionId, deviceName, platform and platformIcon (read from the session's name), activity
    // ("Last active: …", else "Created: …"), isCurrent (this device).
    enum Role {
        IdRole = Qt::UserRole + 1,
        DeviceNameRole,
        PlatformRole,
        IconRole,
        ActivityRole,
        IsCurrentRole
    };
    using QAbstractListModel::QAbstractListModel;

    void setSessions(QList<Session> sessions);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Session> m_sessions;
};

// The signed-in sessions page: reloads the list on every opening; revokes one at a time.
class SessionsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool hasOthers READ hasOthers NOTIFY changed)
    Q_PROPERTY(olvex::SessionRowsModel *current READ current CONSTANT)
    Q_PROPERTY(olvex::SessionRowsModel *others READ others CONSTANT)
public:
    explicit SessionsPageModel(QObject *parent = nullptr);

    bool loading() const;
    bool empty() const;
    bool hasOthers() const { return m_others.rowCount() > 0; }
    SessionRowsModel *current() { return &m_current; }
    SessionRowsModel *others() { return &m_others; }

    Q_INVOKABLE void reload();
    // The outcome arrives as revoked, only while the page is open.
    Q_INVOKABLE void revoke(qint64 sessionId);

signals:
    void changed();
    void revoked(bool success);

private:
    void split();
    QCoro::Task<void> runRevoke(qint64 sessionId);

    SettingsController &m_settings;
    SessionRowsModel m_current;
    SessionRowsModel m_others;
};

} // namespace olvex
