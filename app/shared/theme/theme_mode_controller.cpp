#include "theme_mode_controller.h"

#include "core/platform/platform.h"

#include <olvex/platform/preferences.h>

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace olvex {

namespace {

QString modeText(ThemeModeController::Mode mode)
{
    switch (mode) {
    case ThemeModeController::Mode::Light:
        return QStringLiteral("light");
    case ThemeModeController::Mode::Dark:
        return QStringLiteral("dark");
    case ThemeModeController::Mode::System:
        break;
    }
    return QStringLiteral("system");
}

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or more variants; 1 means the user prefers dark.
bool prefersDark(QVariant value)
{
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt() == 1;
}

// The freedesktop appearance portal's colour scheme at start.
QCoro::Task<void> readPortalColorScheme(QPointer<ThemeModeController> target)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return;
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    const QDBusMessage reply = co_await bus.asyncCall(call, 1000);
    if (!target || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return;
    target->setSystemDark(prefersDark(reply.arguments().constFirst()));
}

} // namespace

const Provider<ThemeModeController> themeModeProvider { QStringLiteral("themeModeProvider"),
    [](ProviderContainer &) { return makeProvided<ThemeModeController>(ThemeModeController::loadSaved()); } };

ThemeModeController::ThemeModeController(std::optional<Mode> saved, QObject *parent)
    : QObject(parent)
    , m_mode(saved.value_or(Mode::System))
{
    watchSystemAppearance();
}

ThemeModeController *ThemeModeController::create(QQmlEngine *, QJSEngine *)
{
    return &ProviderContainer::current().read(themeModeProvider);
}

std::optional<ThemeModeController::Mode> ThemeModeController::loadSaved()
{
    auto *prefs = Platform::get<platform::Preferences>();
    if (!prefs)
        return std::nullopt;
    const QString saved = prefs->value(QString::fromLatin1(preferenceKey)).toString();
    for (Mode m : { Mode::Light, Mode::Dark, Mode::System }) {
        if (saved == modeText(m))
            return m;
    }
    return std::nullopt;
}

void ThemeModeController::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    const bool wasDark = isDark();
    m_mode = mode;
    if (auto *prefs = Platform::get<platform::Preferences>())
        prefs->setValue(QString::fromLatin1(preferenceKey), modeText(mode));
    emit modeChanged();
    if (wasDark != isDark())
        emit darkChanged();
}

bool ThemeModeController::isDark() const
{
    return m_mode == Mode::Dark || (m_mode == Mode::System && m_systemDark);
}

void ThemeModeController::setSystemDark(bool dark)
{
    if (dark == m_systemDark)
        return;
    const bool wasDark = isDark();
    m_systemDark = dark;
    if (wasDark != isDark())
        emit darkChanged();
}

void ThemeModeController::watchSystemAppearance()
{
    readPortalColorScheme(this);
    // Later changes of the desktop's preference, so that "follow the system" keeps following.
    auto bus = QDBusConnection::sessionBus();
    // Without this, the first connect of a QDBusVariant slot in the process fails silently.
    qRegisterMetaType<QDBusVariant>();
    if (bus.isConnected())
        bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
            SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
}

void ThemeModeController::onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == appearanceNamespace && key == colorSchemeKey)
        setSystemDark(prefersDark(value.variant()));
}

} // namespace olvex
