#pragma once

#include "api_request.h"
#include "api_response.h"
#include "http_failure.h"

#include <QJsonValue>
#include <QLoggingCategory>
#include <QStringList>
#include <QUrl>

#include <chrono>

namespace olvex {

// Summary lines at info level, with the values of the query masked; the whole address,
// options, headers and bodies at debug level, which release builds leave off. Every line
// starts with the tag "[HTTP]".
Q_DECLARE_LOGGING_CATEGORY(olvexHttp)

// The request/response log. Credentials never reach it: the "Authorization" header (and
// the cookie headers), every secret member of a JSON body at any depth and every secret
// text field of a form are printed as a mask.
class HttpLog {
public:
    static constexpr const char *mask = "********";

    static void request(const ApiRequest &request, const QUrl &url, std::chrono::milliseconds timeout);
    static void response(const ApiResponse &response);
    static void failure(const HttpFailure &failure);

    // The address as info lines print it: query values (search text, numbers) masked.
    static QString shownUrl(const QUrl &url);

    // The value with every secret member replaced by the mask, at any depth.
    static QJsonValue masked(const QJsonValue &value);
    static bool isSecretMember(QStringView name);
};

} // namespace olvex
