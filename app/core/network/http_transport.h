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
    // `timeout`: the longest a request may go without progress, connecting or receiving.
    HttpTransport(QString baseUrl, std::chrono::milliseconds timeout);

    // Base URL and path joined as text; query keys and values fully percent-encoded.
    QUrl url(const ApiRequest &request) const;

    QCoro::Task<ApiResponse> send(ApiRequest request);

private:
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager m_manager;
};

} // namespace olvex
