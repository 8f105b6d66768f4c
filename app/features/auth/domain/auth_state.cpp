#include "auth_state.h"

namespace olvex {

AuthState AuthState::authenticated(User user, QString token)
{
    AuthState s = of(AuthKind::Authenticated);
    s.user = std::move(user);
    s.token = std::move(token);
    return s;
}

AuthState AuthState::requires2fa(qint64 userId, QString email)
{
    AuthState s = of(AuthKind::Requires2fa);
    s.userId = userId;
    s.email = std::move(email);
    return s;
}

AuthState AuthState::error(QString message)
{
    AuthState s = of(AuthKind::Error);
    s.message = std::move(message);
    return s;
}

bool AuthState::operator==(const AuthState &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case AuthKind::Authenticated:
        return user == other.user && token == other.token;
    case AuthKind::Requires2fa:
        return userId == other.userId && email == other.email;
    case AuthKind::Error:
        return message == other.message;
    case AuthKind::Initial:
    case AuthKind::Loading:
    case AuthKind::Unauthenticated:
        break;
    }
    return true;
}

} // namespace olvex
