#pragma once

#include "auth_dtos.h"

#include "core/models/user.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

class ApiClient;

// The sign-in feature's REST calls. Client failures pass through unchanged; a body that is
// not what the call reads is a DecodeError or JsonError.
class AuthApi {
public:
    explicit AuthApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<LoginResponse> login(LoginRequest request);
    QCoro::Task<void> forgotPassword(QString email);
    QCoro::Task<bool> validateResetToken(QString token, QString email);
    QCoro::Task<void> resetPassword(QString email, QString password, QString confirmation, QString token);
    // With `token`, the session of that access token is ended instead of the stored one.
    QCoro::Task<void> logout(std::optional<QString> deviceId, std::optional<QString> token = std::nullopt);
    QCoro::Task<User> getCurrentUser();

    // The user of a current-user answer: {"user": {...}} with top-level "tenant" and
    // "extension" put over the nested ones, or the body itself.
    static User userFromCurrentUserBody(const QJsonObject &body);

private:
    std::shared_ptr<ApiClient> m_client;
};

extern const Provider<AuthApi> authApiProvider;

} // namespace olvex
