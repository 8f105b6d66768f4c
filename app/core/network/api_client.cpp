/*
 * Builds REST requests and drives each one through a fixed chain: the interceptor adds
 * authorisation, the transport sends, and a failure goes back to the interceptor, which either
 * answers with a repeat's response or throws. The verb methods only shape a request and hand it to
 * send(), so logging and renewal apply to them alike. The interceptor calls send() again for the
 * renewal and for the repeat, so send() must stay re-entrant and keep its per-call state in
 * locals.
 */
#include "api_client.h"

#include "auth_interceptor.h"
#include "http_log.h"
#include "http_transport.h"

#include "core/config/env_config.h"
#include "core/storage/secure_storage_service.h"

namespace olvex {

const Provider<ApiClient> apiClientProvider { QStringLiteral("apiClientProvider"), [](ProviderContainer &c) {
                                                 return makeProvided<ApiClient>(
                                                     c.readShared(secureStorageServiceProvider));
                                             } };

ApiClient::Options ApiClient::defaultOptions()
{
    // Sets the base URL alone; the timeout keeps its default of 30000 ms from the header.
    return Options { EnvConfig::apiBaseUrl() };
}

// The initialisers rely on the declaration order in the header: the transport reads m_options and
// the interceptor dereferences m_storage, so both must already be set. The interceptor stores only
// a reference to this client while it is still being built.
ApiClient::ApiClient(std::shared_ptr<SecureStorageService> storage, Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_storage(std::move(storage))
    , m_transport(std::make_unique<HttpTransport>(m_options.baseUrl, m_options.timeout))
    , m_auth(std::make_unique<AuthInterceptor>(*this, *m_storage))
{
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the complete types.
ApiClient::~ApiClient() = default;

ApiRequest ApiClient::makeRequest(QByteArray method, QString path, ApiQuery query, ApiBody body)
{
    // Must be read before the body is moved into the request below.
    const bool multipart = std::holds_alternative<MultipartBody>(body);
    ApiRequest request { std::move(method), std::move(path), std::move(query), std::move(body), {} };
    request.setHeader("Content-Type", multipart ? "multipart/form-data" : "application/json");
    request.setHeader("Accept", "application/json");
    return request;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, ApiQuery query)
{
    co_return co_await send(makeRequest("GET", std::move(path), std::move(query)));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, ApiBody body)
{
    co_return co_await send(makeRequest("POST", std::move(path), ApiQuery(), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, ApiBody body)
{
    co_return co_await send(makeRequest("PUT", std::move(path), ApiQuery(), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, ApiBody body)
{
    co_return co_await send(makeRequest("PATCH", std::move(path), ApiQuery(), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::del(QString path)
{
    co_return co_await send(makeRequest("DELETE", std::move(path)));
}

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)
{
    // Worked out before the request is moved into onRequest(), so that a failure there can still
    // name its URL.
    const QUrl url = m_transport->url(request);
    // C++ forbids co_await inside a catch handler, so a failure is carried out of the handler in
    // this variable and dealt with below it.
    std::optional<HttpFailure> failure;
    try {
        request = co_await m_auth->onRequest(std::move(request));
    } catch (const std::exception &e) {
        // Wraps whatever onRequest() threw, such as a storage error, so that callers meet an
        // HttpFailure; the original exception stays reachable through error().
        failure.emplace(HttpFailure::Kind::unknown, QString::fromUtf8(e.what()), url.toString(), std::nullopt,
            std::current_exception());
    }
    if (failure) {
        HttpLog::failure(*failure);
        throw *failure;
    }

    HttpLog::request(request, url, m_options.timeout);
    try {
        // The request is not moved here, because onError() may need it whole for the repeat.
        ApiResponse response = co_await m_transport->send(request);
        HttpLog::response(response);
        co_return response;
    } catch (const HttpFailure &e) {
        failure = e;
    }
    HttpLog::failure(*failure);
    co_return co_await m_auth->onError(*failure, std::move(request));
}

} // namespace olvex
