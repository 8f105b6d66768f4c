#include "fake_notification_server.h"

namespace olvex::testing {

FakeNotificationServer::FakeNotificationServer(QStringList capabilities)
    : m_capabilities(std::move(capabilities))
{
}

bool FakeNotificationServer::registerOn(QDBusConnection bus)
{
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
               QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)
        && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
    const QString &summary, const QString &body, const QStringList &actions, const QVariantMap &hints,
    int expireTimeout)
{
    const uint id = replacesId ? replacesId : ++m_lastId;
    m_notifyCalls.append({ appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id });
    emit notified();
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    m_closedIds.append(id);
    emit NotificationClosed(id, 3);
}

QString FakeNotificationServer::GetServerInformation(
    QString &vendor, QString &version, QString &specVersion) const
{
    vendor = QStringLiteral("Olvex tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

} // namespace olvex::testing
