#include "settings_screen_model.h"

#include "settings_texts.h"

#include "core/config/env_config.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"
#include "core/utils/initials.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/settings/presentation/providers/dnd_notifier.h"
#include "features/settings/presentation/providers/settings_controller.h"
#include "features/sip/presentation/sip_controller.h"
#include "shared/theme/theme_mode_controller.h"

#include <olvex/platform/device_info.h>

#include <QLoggingCategory>
#include <QTimer>

namespace olvex {

namespace {

Q_LOGGING_CATEGORY(settingsLog, "olvex.settings")

const std::optional<User> &signedInUser(const AuthController &auth)
{
    return auth.state().user;
}

} // namespace

SettingsScreenModel::SettingsScreenModel(QObject *parent)
    : QObject(parent)
    , m_auth(ProviderContainer::current().read(authControllerProvider))
    , m_sip(ProviderContainer::current().read(sipControllerProvider))
    , m_settings(ProviderContainer::current().read(settingsProvider))
    , m_dnd(ProviderContainer::current().read(dndStateProvider))
    , m_theme(ProviderContainer::current().read(themeModeProvider))
{
    for (QObject *source : { static_cast<QObject *>(&m_auth), static_cast<QObject *>(&m_sip),
             static_cast<QObject *>(&m_settings), static_cast<QObject *>(&m_dnd) })
        connect(source, SIGNAL(stateChanged()), this, SIGNAL(changed()));
    connect(&m_theme, &ThemeModeController::modeChanged, this, &SettingsScreenModel::changed);

    // Each opening of the page loads the preferences anew and asks for the version once.
    QTimer::singleShot(0, this, [this] { m_settings.loadPreferences(); });
    if (auto *package = Platform::get<platform::PackageInfo>()) {
        const QString version = package->version();
        if (!version.isEmpty())
            m_version = version;
    }
}

bool SettingsScreenModel::hasUser() const
{
    return signedInUser(m_auth).has_value();
}
QString SettingsScreenModel::userName() const
{
    return hasUser() ? signedInUser(m_auth)->name() : QString();
}
QString SettingsScreenModel::userEmail() const
{
    return hasUser() ? signedInUser(m_auth)->email : QString();
}
QString SettingsScreenModel::initials() const
{
    return getInitials(userName());
}

QString SettingsScreenModel::avatarUrl() const
{
    if (!hasUser() || !signedInUser(m_auth)->avatarUrl)
        return {};
    return settings_texts::profileAvatarUrl(*signedInUser(m_auth)->avatarUrl, EnvConfig::apiBaseUrl());
}

QString SettingsScreenModel::extensionBadge() const
{
    if (!hasUser() || !signedInUser(m_auth)->extension)
        return {};
    return settings_texts::extensionBadge(signedInUser(m_auth)->extension->extensionNumberText());
}

QString SettingsScreenModel::connectionText() const
{
    return settings_texts::connectionLook(m_sip.state().status).text;
}
QString SettingsScreenModel::connectionTone() const
{
    return settings_texts::connectionLook(m_sip.state().status).tone;
}
QString SettingsScreenModel::connectionIcon() const
{
    return settings_texts::connectionLook(m_sip.state().status).icon;
}
bool SettingsScreenModel::canReconnect() const
{
    return m_sip.state().status != SipConnectionStatus::Registered;
}

QString SettingsScreenModel::ringtoneText() const
{
    return settings_texts::ringtoneText(m_settings.state().preferencesOrDefaults().ringtone);
}
bool SettingsScreenModel::autoAnswer() const
{
    return m_settings.state().preferencesOrDefaults().autoAnswer;
}
bool SettingsScreenModel::push() const
{
    return m_settings.state().preferencesOrDefaults().push;
}
bool SettingsScreenModel::sound() const
{
    return m_settings.state().preferencesOrDefaults().sound;
}
bool SettingsScreenModel::vibration() const
{
    return m_settings.state().preferencesOrDefaults().vibration;
}
bool SettingsScreenModel::dndLoading() const
{
    return m_dnd.isLoading() && !m_dnd.state().hasValue();
}
bool SettingsScreenModel::dndFailed() const
{
    return m_dnd.hasError();
}
bool SettingsScreenModel::dnd() const
{
    return m_dnd.isDnd();
}

QString SettingsScreenModel::themeName() const
{
    switch (m_theme.mode()) {
    case ThemeModeController::Mode::Light:
        return QStringLiteral("Light");
    case ThemeModeController::Mode::Dark:
        return QStringLiteral("Dark");
    case ThemeModeController::Mode::System:
        break;
    }
    return QStringLiteral("System");
}
int SettingsScreenModel::themeMode() const
{
    return int(m_theme.mode());
}

void SettingsScreenModel::reconnect()
{
    runReconnect();
}

QCoro::Task<void> SettingsScreenModel::runReconnect()
{
    // The controller outlives the page; the row follows its state, nothing else is shown.
    SipController &sip = m_sip;
    try {
        co_await sip.disconnect();
        co_await sip.initialize();
    } catch (const std::exception &e) {
        qCWarning(settingsLog) << "Reconnect failed:" << e.what();
    }
}

void SettingsScreenModel::setAutoAnswer(bool on)
{
    runPreferenceChange({ { "auto_answer", on } });
}
void SettingsScreenModel::setPush(bool on)
{
    runPreferenceChange({ { "notifications", QJsonObject { { "push", on } } } });
}
void SettingsScreenModel::setSound(bool on)
{
    runPreferenceChange({ { "notifications", QJsonObject { { "sound", on } } } });
}
void SettingsScreenModel::setVibration(bool on)
{
    runPreferenceChange({ { "notifications", QJsonObject { { "vibration", on } } } });
}

QCoro::Task<void> SettingsScreenModel::runPreferenceChange(QJsonObject partial)
{
    // A refused change shows nothing: the switch keeps the server's value.
    co_await m_settings.updatePreferences(std::move(partial));
}

void SettingsScreenModel::setDnd(bool on)
{
    runDndChange(on);
}

QCoro::Task<void> SettingsScreenModel::runDndChange(bool on)
{
    DndNotifier &dnd = m_dnd;
    try {
        co_await dnd.setDnd(on);
    } catch (const std::exception &e) {
        qCWarning(settingsLog) << "Do Not Disturb change failed:" << e.what();
    }
}

void SettingsScreenModel::setThemeMode(int mode)
{
    if (mode >= 0 && mode <= 2)
        m_theme.setMode(ThemeModeController::Mode(mode));
}

void SettingsScreenModel::changePassword(
    const QString &current, const QString &password, const QString &confirmation)
{
    if (m_changingPassword)
        return;
    runPasswordChange(current, password, confirmation);
}

QCoro::Task<void> SettingsScreenModel::runPasswordChange(
    QString current, QString password, QString confirmation)
{
    m_changingPassword = true;
    emit changed();
    QPointer<SettingsScreenModel> self(this);
    SettingsController &settings = m_settings;
    const bool ok
        = co_await settings.updatePassword(std::move(current), std::move(password), std::move(confirmation));
    if (!self)
        co_return;
    m_changingPassword = false;
    emit changed();
    emit passwordChanged(ok);
}

void SettingsScreenModel::signOut()
{
    m_auth.signOut();
}

} // namespace olvex
