#pragma once

#include "features/auth/data/auth_repository.h"
#include "features/auth/domain/password_reset_state.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace olvex {

// The one controller of the forgotten- and reset-password pages; its state outlives them.
// Operations never fail: failures become states.
class PasswordResetController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PasswordResetController)
    QML_SINGLETON
    Q_PROPERTY(olvex::PasswordResetState state READ state NOTIFY stateChanged)
public:
    explicit PasswordResetController(std::shared_ptr<AuthRepository> repository, QObject *parent = nullptr);
    static PasswordResetController *create(QQmlEngine *, QJSEngine *);

    const PasswordResetState &state() const { return m_state.get(); }

    QCoro::Task<void> sendResetEmail(QString email);
    QCoro::Task<void> validateToken(QString token, QString email);
    QCoro::Task<void> resetPassword(QString email, QString password, QString confirmation, QString token);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void clearError();

    // For views, which do not wait.
    Q_INVOKABLE void requestResetEmail(const QString &email) { sendResetEmail(email); }
    Q_INVOKABLE void checkResetLink(const QString &token, const QString &email)
    {
        validateToken(token, email);
    }
    Q_INVOKABLE void submitNewPassword(
        const QString &email, const QString &password, const QString &confirmation, const QString &token)
    {
        resetPassword(email, password, confirmation, token);
    }

signals:
    void stateChanged();

private:
    void setState(PasswordResetState next);

    std::shared_ptr<AuthRepository> m_repository;
    StateCell<PasswordResetState> m_state;
};

extern const Provider<PasswordResetController> passwordResetControllerProvider;

} // namespace olvex
