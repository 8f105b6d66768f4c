#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace olvex {

namespace PasswordResetKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(PasswordResetKind)
enum Value { Initial, Loading, EmailSent, TokenValidating, TokenValid, TokenInvalid, Success, Error };
Q_ENUM_NS(Value)
} // namespace PasswordResetKind

// The state of asking for a reset link and setting a new password: one of eight variants.
struct PasswordResetState {
    Q_GADGET
    Q_PROPERTY(olvex::PasswordResetKind::Value kind MEMBER kind)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString message MEMBER message)
public:
    PasswordResetKind::Value kind = PasswordResetKind::Initial;
    QString email; // email sent, token valid
    QString message; // error

    static PasswordResetState of(PasswordResetKind::Value kind, QString email = {}, QString message = {})
    {
        return { kind, std::move(email), std::move(message) };
    }
    static PasswordResetState initial() { return {}; }
    static PasswordResetState loading() { return of(PasswordResetKind::Loading); }
    static PasswordResetState emailSent(QString email)
    {
        return of(PasswordResetKind::EmailSent, std::move(email));
    }
    static PasswordResetState tokenValidating() { return of(PasswordResetKind::TokenValidating); }
    static PasswordResetState tokenValid(QString email)
    {
        return of(PasswordResetKind::TokenValid, std::move(email));
    }
    static PasswordResetState tokenInvalid() { return of(PasswordResetKind::TokenInvalid); }
    static PasswordResetState success() { return of(PasswordResetKind::Success); }
    static PasswordResetState error(QString message)
    {
        return of(PasswordResetKind::Error, {}, std::move(message));
    }

    bool is(PasswordResetKind::Value k) const { return kind == k; }
    bool operator==(const PasswordResetState &) const = default;
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::PasswordResetState)
