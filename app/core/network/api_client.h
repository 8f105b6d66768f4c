#pragma once

#include "api_request.h"
#include "api_response.h"
#include "http_failure.h"

#include "core/state/provider_container.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace olvex {

class AuthInterceptor;
class HttpTransport;
class SecureStorageService;

// The one authenticated client of the REST API. Paths are relative to the base URL.
// Every call completes with a 2xx response or throws HttpFailure (map it with
// ErrorHandler::handle). A 401 is answered by one token renewal and one repeat.
class ApiClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString baseUrl;
        // Connect and receive time-out alike: the longest a request may go without progress.
        std::chrono::milliseconds timeout { 30000 };
    };

    // Options from EnvConfig (which must be loaded).
    static Options defaultOptions();

    explicit ApiClient(std::shared_ptr<SecureStorageService> storage, Options options = defaultOptions(),
        QObject *parent = nullptr);
    ~ApiClient() override;

    QCoro::Task<ApiResponse> get(QString path, ApiQuery query = {});
    QCoro::Task<ApiResponse> post(QString path, ApiBody body = {});
    QCoro::Task<ApiResponse> put(QString path, ApiBody body = {});
    QCoro::Task<ApiResponse> patch(QString path, ApiBody body = {});
    QCoro::Task<ApiResponse> del(QString path);

    // A request with the base headers every call carries.
    static ApiRequest makeRequest(QByteArray method, QString path, ApiQuery query = {}, ApiBody body = {});

    // Sends a request through the whole chain: authorisation, log, transport, renewal on 401.
    QCoro::Task<ApiResponse> send(ApiRequest request);

    const Options &options() const { return m_options; }

signals:
    // The server refused to renew the stored session: it is over, and every later request
    // would be refused too.
    void sessionRefused();

private:
    Options m_options;
    std::shared_ptr<SecureStorageService> m_storage;
    std::unique_ptr<HttpTransport> m_transport;
    std::unique_ptr<AuthInterceptor> m_auth;
};

extern const Provider<ApiClient> apiClientProvider;

} // namespace olvex
