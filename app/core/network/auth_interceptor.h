#pragma once

#include "api_request.h"
#include "api_response.h"
#include "http_failure.h"

#include <QCoro/QCoroTask>

namespace olvex {

class ApiClient;
class SecureStorageService;

// Bearer authorisation and the one-at-a-time token renewal. The renewal and the repeat
// go through the same client, so they pass the whole chain again.
class AuthInterceptor {
public:
    AuthInterceptor(ApiClient &client, SecureStorageService &storage);

    // The request with "Authorization" set from the stored token (sign-in and renewal excepted).
    QCoro::Task<ApiRequest> onRequest(ApiRequest request);

    // Answers a failed request: the repeat's response after a renewal, or throws.
    QCoro::Task<ApiResponse> onError(HttpFailure failure, ApiRequest request);

private:
    enum class Renewal { Renewed, Refused, Failed };
    QCoro::Task<Renewal> refreshToken();

    ApiClient &m_client;
    SecureStorageService &m_storage;
    bool m_refreshing = false;
};

} // namespace olvex
