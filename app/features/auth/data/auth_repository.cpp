#include "auth_repository.h"

#include "auth_log.h"

#include "core/error/error_handler.h"
#include "core/error/failure_text.h"
#include "core/storage/secure_storage_service.h"

namespace olvex {

const Provider<AuthRepository> authRepositoryProvider { QStringLiteral("authRepositoryProvider"),
    [](ProviderContainer &c) {
        return std::make_shared<AuthRepository>(
            c.readShared(authApiProvider), c.readShared(secureStorageServiceProvider));
    } };

namespace {

bool isUnauthorized(std::exception_ptr failure)
{
    return ErrorHandler::handle(failure).statusCode() == 401;
}

} // namespace

AuthRepository::AuthRepository(std::shared_ptr<AuthApi> api, std::shared_ptr<SecureStorageService> storage)
    : m_api(std::move(api))
    , m_storage(std::move(storage))
{
}

QJsonObject AuthRepository::buildUserJson(const LoginResponse &response)
{
    const LoginUserData user = response.user.value_or(LoginUserData {});
    QJsonObject json = user.toJson();
    if (response.tenant)
        json.insert("tenant", response.tenant->toJson());
    if (response.extension)
        json.insert("extension", response.extension->toJson());
    return json;
}

QCoro::Task<LoginResponse> AuthRepository::login(QString email, QString password, QString deviceName)
{
    std::exception_ptr failure;
    std::optional<QString> unstoredToken;
    try {
        LoginRequest request { email, password, deviceName };
        LoginResponse response = co_await m_api->login(request);
        if (response.isSuccess() && response.user && !response.requires2fa) {
            unstoredToken = response.token;
            co_await m_storage->saveToken(*response.token);
            if (response.refreshToken)
                co_await m_storage->saveRefreshToken(*response.refreshToken);
            co_await m_storage->saveUserJson(buildUserJson(response));
        }
        co_return response;
    } catch (...) {
        failure = std::current_exception();
    }
    // The server opened a session that this device cannot keep: close it before the failure
    // shows, so that no live session is left behind on the server.
    if (unstoredToken)
        co_await closeUnstoredSession(*unstoredToken);
    throw ErrorHandler::handle(failure);
}

QCoro::Task<void> AuthRepository::forgotPassword(QString email)
{
    std::exception_ptr failure;
    try {
        co_await m_api->forgotPassword(email);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    throw ErrorHandler::handle(failure);
}

QCoro::Task<bool> AuthRepository::validateResetToken(QString token, QString email)
{
    try {
        co_return co_await m_api->validateResetToken(token, email);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> AuthRepository::resetPassword(
    QString email, QString password, QString confirmation, QString token)
{
    std::exception_ptr failure;
    try {
        co_await m_api->resetPassword(email, password, confirmation, token);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    throw ErrorHandler::handle(failure);
}

QCoro::Task<void> AuthRepository::logout()
{
    try {
        const std::optional<QString> deviceId = co_await m_storage->getDeviceId();
        co_await m_api->logout(deviceId);
    } catch (...) {
        qCDebug(lcAuth).noquote() << "Logout API failed: " + failureText(std::current_exception());
    }
    co_await m_storage->clearAll();
}

QCoro::Task<void> AuthRepository::closeUnstoredSession(QString token)
{
    try {
        co_await m_api->logout(std::nullopt, token);
    } catch (...) {
        qCDebug(lcAuth).noquote() << "Logout of the unstored session failed: "
                + failureText(std::current_exception());
    }
    try {
        co_await m_storage->clearAll();
    } catch (...) {
        qCDebug(lcAuth).noquote() << "Clearing the half-stored session failed: "
                + failureText(std::current_exception());
    }
}

QCoro::Task<std::optional<User>> AuthRepository::validateToken()
{
    std::exception_ptr failure;
    try {
        if (!co_await hasStoredToken())
            co_return std::nullopt;
        User user = co_await m_api->getCurrentUser();
        co_await m_storage->saveUserJson(user.toJson());
        co_return user;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isUnauthorized(failure))
        co_await m_storage->clearAll();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AuthRepository::getStoredToken()
{
    return m_storage->getToken();
}

QCoro::Task<bool> AuthRepository::hasStoredToken()
{
    return m_storage->hasToken();
}

} // namespace olvex
