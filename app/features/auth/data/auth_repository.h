#pragma once

#include "auth_api.h"

#include "core/models/user.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

class SecureStorageService;

// Between the sign-in API and the controllers: stores the session a sign-in produces, clears
// it at sign-out and checks the stored one at start. Failures reach callers as
// NetworkException, except where an operation says it answers instead.
class AuthRepository {
public:
    AuthRepository(std::shared_ptr<AuthApi> api, std::shared_ptr<SecureStorageService> storage);

    // Stores the session only for a complete sign-in: a token, a user and no second factor
    // asked for (a half-finished sign-in must not leave a usable session behind). When the
    // session cannot be stored, it is logged out on the server before the failure is raised.
    QCoro::Task<LoginResponse> login(QString email, QString password, QString deviceName);
    QCoro::Task<void> forgotPassword(QString email);
    // Any failure answers false.
    QCoro::Task<bool> validateResetToken(QString token, QString email);
    QCoro::Task<void> resetPassword(QString email, QString password, QString confirmation, QString token);
    // The server call is best effort; only a failure to clear the keychain gets out.
    QCoro::Task<void> logout();
    // The stored session's user, or none; a refused (401) session is cleared first.
    QCoro::Task<std::optional<User>> validateToken();
    QCoro::Task<std::optional<QString>> getStoredToken();
    QCoro::Task<bool> hasStoredToken();

    // The "user_data" object stored after a sign-in.
    static QJsonObject buildUserJson(const LoginResponse &response);

private:
    // Best effort: logs the server session out with its own token and drops what was stored.
    QCoro::Task<void> closeUnstoredSession(QString token);

    std::shared_ptr<AuthApi> m_api;
    std::shared_ptr<SecureStorageService> m_storage;
};

extern const Provider<AuthRepository> authRepositoryProvider;

} // namespace olvex
