#include "fake_settings_portal.h"

#include <QDBusMessage>
#include <QTimer>

namespace olvex::testing {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");

QDBusVariant wrapped(uint value)
{
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
}

} // namespace

FakeSettingsPortal::FakeSettingsPortal()
{
    if (!m_bus.isRunning())
        return;
    m_connection = m_bus.connect(QStringLiteral("portal-%1").arg(quintptr(this)));
    m_running = m_connection.registerObject(portalPath, this, QDBusConnection::ExportAllSlots)
        && m_connection.registerService(portalService);
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    m_connection.unregisterObject(portalPath);
}

QDBusConnection FakeSettingsPortal::clientConnection() const
{
    return m_bus.connect(QStringLiteral("client-%1").arg(quintptr(this)));
}

QDBusVariant FakeSettingsPortal::Read(const QString &group, const QString &key)
{
    Q_UNUSED(group)
    Q_UNUSED(key)
    if (delay.count() <= 0)
        return wrapped(scheme);
    setDelayedReply(true);
    QTimer::singleShot(delay, this, [connection = connection(), call = message(), value = scheme] {
        connection.send(call.createReply(QVariant::fromValue(wrapped(value))));
    });
    return {};
}

bool FakeSettingsPortal::announce(const QString &group, const QString &key, uint value)
{
    QDBusMessage signal
        = QDBusMessage::createSignal(portalPath, portalSettings, QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    return m_connection.send(signal);
}

} // namespace olvex::testing
