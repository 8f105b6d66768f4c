#include "password_reset_controller.h"

#include "core/error/app_exception.h"

#include <QPointer>

namespace olvex {

const Provider<PasswordResetController> passwordResetControllerProvider {
    QStringLiteral("passwordResetControllerProvider"),
    [](ProviderContainer &c) {
        return makeProvided<PasswordResetController>(c.readShared(authRepositoryProvider));
    }
};

PasswordResetController::PasswordResetController(std::shared_ptr<AuthRepository> repository, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{
}

PasswordResetController *PasswordResetController::create(QQmlEngine *, QJSEngine *)
{
    return &ProviderContainer::current().read(passwordResetControllerProvider);
}

void PasswordResetController::setState(PasswordResetState next)
{
    if (m_state.replace(std::move(next)))
        emit stateChanged();
}

QCoro::Task<void> PasswordResetController::sendResetEmail(QString email)
{
    QPointer self(this);
    std::shared_ptr<AuthRepository> repository = m_repository;
    setState(PasswordResetState::loading());
    PasswordResetState next;
    try {
        co_await repository->forgotPassword(email);
        next = PasswordResetState::emailSent(email);
    } catch (const NetworkException &e) {
        next = PasswordResetState::error(e.message());
    } catch (...) {
        next = PasswordResetState::error(QStringLiteral("Failed to send reset email. Please try again."));
    }
    if (self)
        self->setState(next);
}

QCoro::Task<void> PasswordResetController::validateToken(QString token, QString email)
{
    QPointer self(this);
    std::shared_ptr<AuthRepository> repository = m_repository;
    setState(PasswordResetState::tokenValidating());
    bool valid = false;
    try {
        valid = co_await repository->validateResetToken(token, email);
    } catch (...) {
        valid = false;
    }
    if (self)
        self->setState(valid ? PasswordResetState::tokenValid(email) : PasswordResetState::tokenInvalid());
}

QCoro::Task<void> PasswordResetController::resetPassword(
    QString email, QString password, QString confirmation, QString token)
{
    QPointer self(this);
    std::shared_ptr<AuthRepository> repository = m_repository;
    setState(PasswordResetState::loading());
    PasswordResetState next;
    try {
        co_await repository->resetPassword(email, password, confirmation, token);
        next = PasswordResetState::success();
    } catch (const NetworkException &e) {
        next = PasswordResetState::error(e.message());
    } catch (...) {
        next = PasswordResetState::error(QStringLiteral("Failed to reset password. Please try again."));
    }
    if (self)
        self->setState(next);
}

void PasswordResetController::reset()
{
    setState(PasswordResetState::initial());
}

void PasswordResetController::clearError()
{
    if (state().is(PasswordResetKind::Error))
        setState(PasswordResetState::initial());
}

} // namespace olvex
