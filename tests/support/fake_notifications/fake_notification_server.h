#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace olvex::testing {

// Notify as the server received it.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions; // key, label, key, label, ...
    QVariantMap hints;
    int expireTimeout = 0;
    uint id = 0; // the id the server answered
};

// org.freedesktop.Notifications as a desktop serves it, recording what it is asked. The test
// plays the user with invokeAction() and closeByUser().
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationServer(
        QStringList capabilities = { QStringLiteral("actions"), QStringLiteral("body") });

    // Takes the well-known name on `bus` (a connection of the server's own).
    bool registerOn(QDBusConnection bus);

    QList<NotifyCall> notifyCalls() const { return m_notifyCalls; }
    QList<uint> closedIds() const { return m_closedIds; }

    void invokeAction(uint id, const QString &actionKey) { emit ActionInvoked(id, actionKey); }
    void closeByUser(uint id) { emit NotificationClosed(id, 2); }

public slots:
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
        const QString &summary, const QString &body, const QStringList &actions, const QVariantMap &hints,
        int expireTimeout);
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QStringList GetCapabilities() const { return m_capabilities; }
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) const;

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    void notified(); // for tests waiting on a Notify

private:
    QStringList m_capabilities;
    QList<NotifyCall> m_notifyCalls;
    QList<uint> m_closedIds;
    uint m_lastId = 0;
};

} // namespace olvex::testing
