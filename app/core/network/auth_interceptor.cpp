/*
 * Adds the bearer token to outgoing requests and answers a 401 by renewing the token and repeating
 * the request once. Both the renewal and the repeat run through ApiClient::send() and so come back
 * into this class; m_refreshing and the path check keep that from looping. A session is reported
 * as over only through sessionRefused(), while the caller still gets its failure as an exception.
 */
#include "auth_interceptor.h"

#include "api_client.h"
#include "api_endpoints.h"
#include "http_log.h"

#include "core/storage/secure_storage_service.h"

#include <QJsonObject>

namespace olvex {

namespace {

// Login and renewal must not carry the stored access token, and a 401 to either is a final answer,
// not a reason to renew.
bool isUnauthenticatedPath(const QString &path)
{
    return path.contains(QLatin1String("/auth/login")) || path.contains(QLatin1String("/auth/refresh"));
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

} // namespace

AuthInterceptor::AuthInterceptor(ApiClient &client, SecureStorageService &storage)
    : m_client(client)
    , m_storage(storage)
{
}

QCoro::Task<ApiRequest> AuthInterceptor::onRequest(ApiRequest request)
{
    // A caller that names its session (one not stored) keeps it.
    if (isUnauthenticatedPath(request.path) || !request.header("Authorization").isEmpty())
        co_return request;
    const std::optional<QString> token = co_await m_storage.getToken();
    if (token && !token->isEmpty())
        request.setHeader("Authorization", bearer(*token));
    co_return request;
}

QCoro::Task<ApiResponse> AuthInterceptor::onError(HttpFailure failure, ApiRequest request)
{
    // A 401 that arrives while m_refreshing is set, including the repeat's own, is thrown on as it
    // is.
    const bool renewable = failure.response() && failure.response()->statusCode == 401 && !m_refreshing
        && !isUnauthenticatedPath(request.path);
    if (!renewable)
        throw failure;

    m_refreshing = true;
    // Resets the flag on every way out, exceptions included. It lives until this coroutine ends,
    // so the flag also covers the repeat below.
    struct ClearFlag {
        bool &flag;
        ~ClearFlag() { flag = false; }
    } clearFlag { m_refreshing };

    const Renewal renewal = co_await refreshToken();
    // Failed, for example after a time-out, throws the original 401 without declaring the session
    // over.
    if (renewal != Renewal::Renewed) {
        if (renewal == Renewal::Refused)
            emit m_client.sessionRefused();
        throw failure;
    }

    std::optional<HttpFailure> repeatFailure;
    try {
        const std::optional<QString> token = co_await m_storage.getToken();
        // The request still carries the old bearer header, and onRequest() leaves a header that is
        // already set, so the new token has to replace it here.
        request.setHeader("Authorization", bearer(token.value_or(QString())));
        co_return co_await m_client.send(request);
    } catch (const HttpFailure &e) {
        repeatFailure = e;
    } catch (const std::exception &e) {
        qCWarning(olvexHttp).noquote() << "[HTTP] reading the renewed token failed:" << e.what();
    }

    // Only a refused repeat proves the renewed session worthless; a server error or a
    // time-out says nothing about it, so the caller gets that failure and keeps the session.
    if (repeatFailure && !(repeatFailure->response() && repeatFailure->response()->statusCode == 401))
        throw *repeatFailure;
    try {
        // A failure to clear is only logged, so that the signal below is still emitted.
        co_await m_storage.clearAll();
    } catch (const std::exception &e) {
        qCWarning(olvexHttp).noquote() << "[HTTP] clearing the stored session failed:" << e.what();
    }
    emit m_client.sessionRefused();
    // The caller gets the first 401, not the repeat's.
    throw failure;
}

QCoro::Task<AuthInterceptor::Renewal> AuthInterceptor::refreshToken()
{
    try {
        // With no refresh token stored there is nothing to renew with, which counts as Refused
        // without asking the server.
        const std::optional<QString> refreshToken = co_await m_storage.getRefreshToken();
        if (!refreshToken)
            co_return Renewal::Refused;
        ApiRequest request = ApiClient::makeRequest("POST", ApiEndpoints::authRefresh);
        // The renewal is authorised by the refresh token in place of the access token.
        request.setHeader("Authorization", bearer(*refreshToken));
        const ApiResponse response = co_await m_client.send(std::move(request));
        // send() also returns other 2xx answers; a 204, say, brings no token and counts as Failed.
        if (response.statusCode != 200 || !response.data.isObject())
            co_return Renewal::Failed;
        const QJsonObject body = response.data.toObject();
        const QJsonValue token = body.value(QLatin1String("token"));
        if (!token.isString())
            co_return Renewal::Failed;
        co_await m_storage.saveToken(token.toString());
        // The server may leave this out; the stored refresh token then stays in use.
        const QJsonValue renewed = body.value(QLatin1String("refresh_token"));
        if (renewed.isString())
            co_await m_storage.saveRefreshToken(renewed.toString());
        co_return Renewal::Renewed;
    } catch (const HttpFailure &e) {
        qCInfo(olvexHttp).noquote() << "[HTTP] token renewal failed:" << e.what();
        // Only the server's no ends the session; an outage or a time-out says nothing about it.
        const int status = e.response() ? e.response()->statusCode : 0;
        // No answer at all gives status 0 and, like a 503, ends as Failed; 401 and 403 alone are
        // Refused.
        co_return status == 401 || status == 403 ? Renewal::Refused : Renewal::Failed;
    } catch (const std::exception &e) {
        qCInfo(olvexHttp).noquote() << "[HTTP] token renewal failed:" << e.what();
        co_return Renewal::Failed;
    }
}

} // namespace olvex
