#include "theme_mode_controller.h"

#include "core/platform/platform.h"

#include <olvex/platform/preferences.h>
#include <olvex/platform/system_appearance.h>

#include <QPointer>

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

} // namespace

const Provider<ThemeModeController> themeModeProvider { QStringLiteral("themeModeProvider"),
    [](ProviderContainer &) { return makeProvided<ThemeModeController>(ThemeModeController::loadSaved()); } };

ThemeModeController::ThemeModeController(std::optional<Mode> saved, QObject *parent)
    : QObject(parent)
    , m_mode(saved.value_or(Mode::System))
{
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

QCoro::Task<void> ThemeModeController::readSystemAppearance()
{
    auto *appearance = Platform::get<platform::SystemAppearance>();
    if (!appearance)
        co_return;
    QPointer self(this);
    connect(appearance, &platform::SystemAppearance::prefersDarkChanged, this,
        &ThemeModeController::setSystemDark, Qt::UniqueConnection);
    const std::optional<bool> dark = co_await appearance->prefersDark();
    if (self && dark)
        self->setSystemDark(*dark);
}

} // namespace olvex
