#pragma once

#include "core/models/user.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace olvex {

namespace AuthKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(AuthKind)
enum Value { Initial, Loading, Authenticated, Requires2fa, Unauthenticated, Error };
Q_ENUM_NS(Value)
} // namespace AuthKind

// The application's sign-in state: one of six variants, compared by variant and fields.
struct AuthState {
    Q_GADGET
    Q_PROPERTY(olvex::AuthKind::Value kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString email MEMBER email)
public:
    AuthKind::Value kind = AuthKind::Initial;
    std::optional<User> user; // authenticated
    QString token; // authenticated
    qint64 userId = 0; // second factor asked for
    QString email; // second factor asked for
    QString message; // error

    static AuthState initial() { return {}; }
    static AuthState loading() { return of(AuthKind::Loading); }
    static AuthState authenticated(User user, QString token);
    static AuthState requires2fa(qint64 userId, QString email);
    static AuthState unauthenticated() { return of(AuthKind::Unauthenticated); }
    static AuthState error(QString message);

    bool is(AuthKind::Value k) const { return kind == k; }

    // `authenticated(user, token)` for the signed-in variant, `orElse()` for the others.
    template <class Authenticated, class OrElse>
    auto maybeWhen(Authenticated authenticated, OrElse orElse) const
    {
        return kind == AuthKind::Authenticated ? authenticated(*user, token) : orElse();
    }

    bool operator==(const AuthState &other) const;

private:
    static AuthState of(AuthKind::Value k)
    {
        AuthState s;
        s.kind = k;
        return s;
    }
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::AuthState)
