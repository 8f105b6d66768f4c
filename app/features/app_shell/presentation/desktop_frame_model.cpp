/*
 * Derives the top bar's texts from the authentication state on each read and keeps no copy of
 * them. One state change signals all the properties together, so the views read them again. User
 * details are given only while the state is Authenticated.
 */
#include "desktop_frame_model.h"

#include "core/config/env_config.h"
#include "core/state/provider_container.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/settings/presentation/screens/settings_texts.h"

namespace olvex {

QString initialsOf(const QString &name)
{
    // Empty in, empty out: unlike getInitials, no "?" stands in, so a signed-out user has no
    // initials.
    if (name.isEmpty())
        return {};
    const QStringList parts = name.trimmed().split(u' ', Qt::SkipEmptyParts);
    // Further words are ignored: "ann lee ray" gives "AL", while "ann" gives "A".
    if (parts.size() < 2)
        return name.left(1).toUpper();
    return (parts[0].left(1) + parts[1].left(1)).toUpper();
}

DesktopFrameModel::DesktopFrameModel(QObject *parent)
    : QObject(parent)
    , m_auth(ProviderContainer::current().read(authControllerProvider))
{
    // The controller is held by reference and must outlive this model; the connection itself ends
    // with the model.
    connect(&m_auth, &AuthController::stateChanged, this, &DesktopFrameModel::changed);
}

QString DesktopFrameModel::title() const
{
    const AuthState &state = m_auth.state();
    // User and tenant are both optional, so each is tested before it is read; lacking either, the
    // fixed title below is used.
    if (state.is(AuthKind::Authenticated) && state.user && state.user->tenant)
        return state.user->tenant->name;
    return QStringLiteral("Quenbar");
}

QString DesktopFrameModel::userName() const
{
    const AuthState &state = m_auth.state();
    return state.is(AuthKind::Authenticated) && state.user ? state.user->name() : QString();
}

QString DesktopFrameModel::avatarUrl() const
{
    const AuthState &state = m_auth.state();
    // A missing address and an empty one are treated alike, so the helper below never gets an
    // empty address.
    if (!state.is(AuthKind::Authenticated) || !state.user || !state.user->avatarUrl
        || state.user->avatarUrl->isEmpty())
        return {};
    return settings_texts::profileAvatarUrl(*state.user->avatarUrl, EnvConfig::apiBaseUrl());
}

QString DesktopFrameModel::extensionText() const
{
    const AuthState &state = m_auth.state();
    if (!state.is(AuthKind::Authenticated) || !state.user || !state.user->extension)
        return {};
    const QString number = state.user->extension->extensionNumberText();
    // The prefix is added only to a real number, so the view never shows a bare "Ext: ".
    return number.isEmpty() ? QString() : QStringLiteral("Ext: ") + number;
}

void DesktopFrameModel::signOut()
{
    m_auth.signOut();
}

} // namespace olvex
