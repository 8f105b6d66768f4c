#include "auth_api.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

#include "core/json/json_reader.h"

namespace olvex {

const Provider<AuthApi> authApiProvider { QStringLiteral("authApiProvider"),
    [](ProviderContainer &c) { return std::make_shared<AuthApi>(c.readShared(apiClientProvider)); } };

AuthApi::AuthApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<LoginResponse> AuthApi::login(LoginRequest request)
{
    const QJsonValue body = request.toJson();
    const ApiResponse response = co_await m_client->post(ApiEndpoints::authLogin, body);
    co_return LoginResponse::fromJson(response.object());
}

QCoro::Task<void> AuthApi::forgotPassword(QString email)
{
    const QJsonValue body = QJsonObject { { "email", email } };
    co_await m_client->post(ApiEndpoints::authForgotPassword, body);
}

QCoro::Task<bool> AuthApi::validateResetToken(QString token, QString email)
{
    const QJsonValue body = QJsonObject { { "token", token }, { "email", email } };
    const ApiResponse response = co_await m_client->post(ApiEndpoints::authValidateResetToken, body);
    co_return json::optionalBool(response.object(), "valid").value_or(false);
}

QCoro::Task<void> AuthApi::resetPassword(QString email, QString password, QString confirmation, QString token)
{
    const QJsonValue body = QJsonObject { { "token", token }, { "email", email }, { "password", password },
        { "password_confirmation", confirmation } };
    co_await m_client->post(ApiEndpoints::authResetPassword, body);
}

QCoro::Task<void> AuthApi::logout(std::optional<QString> deviceId, std::optional<QString> token)
{
    ApiBody body;
    if (deviceId)
        body = QJsonValue(QJsonObject { { "device_id", *deviceId } });
    ApiRequest request = ApiClient::makeRequest("POST", ApiEndpoints::authLogout, {}, std::move(body));
    if (token)
        request.setHeader("Authorization", "Bearer " + token->toUtf8());
    co_await m_client->send(std::move(request));
}

QCoro::Task<User> AuthApi::getCurrentUser()
{
    const ApiResponse response = co_await m_client->get(ApiEndpoints::authMe);
    co_return userFromCurrentUserBody(response.object());
}

User AuthApi::userFromCurrentUserBody(const QJsonObject &body)
{
    if (!body.contains(QLatin1String("user")))
        return User::fromJson(body);
    QJsonObject user = json::asObject(body.value(QLatin1String("user")), QStringLiteral("user"));
    for (const char *key : { "tenant", "extension" }) {
        if (body.contains(QLatin1String(key)))
            user.insert(QLatin1String(key), body.value(QLatin1String(key)));
    }
    return User::fromJson(user);
}

} // namespace olvex
