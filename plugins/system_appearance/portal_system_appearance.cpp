#include "portal_system_appearance.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QPointer>

namespace olvex::plugins {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or more variants; 1 means the user prefers dark.
bool meansDark(QVariant value)
{
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt() == 1;
}

} // namespace

PortalSystemAppearance::PortalSystemAppearance(
    std::optional<QDBusConnection> bus, std::chrono::milliseconds readLimit)
    : m_bus(std::move(bus))
    , m_readLimit(readLimit)
{
}

QCoro::Task<std::optional<bool>> PortalSystemAppearance::prefersDark()
{
    QPointer self(this);
    const QDBusConnection connection = co_await m_bus.get();
    if (!self || !connection.isConnected())
        co_return std::nullopt;
    // The watch is set while the value is read, and is in place when the value is handed back.
    std::optional<QCoro::Task<bool>> watching;
    if (!m_watching) {
        m_watching = true;
        // Without this, the first connect of a QDBusVariant slot in the process fails silently.
        qRegisterMetaType<QDBusVariant>();
        watching = connectSignal(connection, portalService, portalPath, portalSettings,
            QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
    auto call
        = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    const QDBusPendingCall pending = connection.asyncCall(call, int(m_readLimit.count()));
    const QDBusMessage reply = co_await pending;
    if (watching)
        co_await *watching;
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return meansDark(reply.arguments().constFirst());
}

void PortalSystemAppearance::onSettingChanged(
    const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == appearanceNamespace && key == colorSchemeKey)
        emit prefersDarkChanged(meansDark(value.variant()));
}

} // namespace olvex::plugins
