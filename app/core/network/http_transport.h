#pragma once

#include "api_request.h"
#include "api_response.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

namespace olvex {

// Puts one request on the wire and reads its answer: URL building, body encoding,
// time-outs, redirect rules. Throws HttpFailure for every outcome but a 2xx.
class HttpTransport {
public:
    struct Timeouts {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds receive;
    };

    HttpTransport(QString baseUrl, Timeouts timeouts);

    // Base URL and path joined as text; query keys and values fully percent-encoded.
    QUrl url(const ApiRequest &request) const;
    const Timeouts &timeouts() const { return m_timeouts; }

    QCoro::Task<ApiResponse> send(ApiRequest request);

private:
    QString m_baseUrl;
    Timeouts m_timeouts;
    QNetworkAccessManager m_manager;
};

} // namespace olvex
