#pragma once

#include "features/auth/data/auth_repository.h"
#include "features/auth/domain/auth_state.h"
#include "features/auth/domain/sign_out_steps.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace olvex {

// Holds the sign-in state. Checks the stored session once, when first built; signs in and
// out; never navigates (the router follows the state).
class AuthController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AuthController)
    QML_SINGLETON
    Q_PROPERTY(olvex::AuthState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // What the sign-in page tells the user about the current state; empty when nothing.
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
public:
    static inline const QString secondFactorNotice
        = QStringLiteral("This account needs two-factor sign-in, which this app does not offer.");
    static inline const QString sessionEndedNotice
        = QStringLiteral("Your session has expired. Please sign in again.");

    explicit AuthController(std::shared_ptr<AuthRepository> repository, QObject *parent = nullptr);
    static AuthController *create(QQmlEngine *, QJSEngine *);

    const AuthState &state() const { return m_state.get(); }
    bool busy() const { return state().is(AuthKind::Loading); }
    QString notice() const;

    // Never fails: failures become the error state.
    QCoro::Task<void> login(QString email, QString password);
    // Fails only when clearing the keychain failed, after every other step has run.
    QCoro::Task<void> logout();
    Q_INVOKABLE void clearError();
    void updateUser(User user);
    // Reads the signed-in user from the server again; a failure keeps the one there is.
    QCoro::Task<void> refreshUser();

    // For views, which do not wait.
    Q_INVOKABLE void signIn(const QString &email, const QString &password);
    Q_INVOKABLE void signOut();
    // The server refused to renew the session: signs out once and says why, after the calls
    // the user is in.
    void endRefusedSession();

    // The steps of sign-out that belong to other features (installed by the app shell).
    void setSignOutSteps(SignOutSteps steps) { m_signOutSteps = std::move(steps); }

    // "Olvex v<version> - <system> (<computer name>)", or "Olvex - Unknown Device".
    static QString deviceName();

signals:
    void stateChanged();

private:
    QCoro::Task<void> checkStoredSession();
    void setState(AuthState next);

    std::shared_ptr<AuthRepository> m_repository;
    StateCell<AuthState> m_state;
    SignOutSteps m_signOutSteps;
    bool m_refusedSessionEnding = false;
};

extern const Provider<AuthController> authControllerProvider;

} // namespace olvex
