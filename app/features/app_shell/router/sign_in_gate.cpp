#include "sign_in_gate.h"

#include "core/routing/route_matcher.h"

namespace olvex {

namespace {

bool isSignInPage(const QString &path)
{
    return path == QLatin1String("/login") || path == QLatin1String("/forgot-password")
        || path == QLatin1String("/reset-password");
}

} // namespace

std::optional<QString> signInGate(const AuthState &state, const QString &location)
{
    const QString path = parseLocation(location).path;
    const bool start = path == QLatin1String("/");
    if (state.is(AuthKind::Initial))
        return start || isSignInPage(path) ? std::nullopt : std::optional<QString>(QStringLiteral("/"));
    if (state.is(AuthKind::Authenticated))
        return start || isSignInPage(path) ? std::optional<QString>(QStringLiteral("/phone")) : std::nullopt;
    return isSignInPage(path) ? std::nullopt : std::optional<QString>(QStringLiteral("/login"));
}

} // namespace olvex
