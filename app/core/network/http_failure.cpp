#include "http_failure.h"

#include "http_log.h"

namespace olvex {

HttpFailure::HttpFailure(
    Kind kind, QString message, QString uri, std::optional<ApiResponse> response, std::exception_ptr error)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_uri(std::move(uri))
    , m_response(std::move(response))
    , m_error(std::move(error))
    // what() ends up in logs: the query (search text, numbers) stays out of it.
    , m_what((HttpLog::shownUrl(QUrl(m_uri)) + QStringLiteral(": ") + m_message).toStdString())
{
}

HttpFailure HttpFailure::badCertificate(QString message, QString uri, QList<QSslError> certificateErrors)
{
    HttpFailure failure(Kind::badCertificate, std::move(message), std::move(uri));
    failure.m_certificateErrors = std::move(certificateErrors);
    return failure;
}

} // namespace olvex
