#pragma once

#include "api_response.h"

#include <QList>
#include <QSslError>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace olvex {

// A failed call of the REST client. Callers map it with ErrorHandler::handle.
class HttpFailure : public std::exception {
public:
    enum class Kind {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse, // a status outside 200..299; `response` holds the answer
        cancel,
        connectionError,
        unknown,
    };

    HttpFailure(Kind kind, QString message, QString uri, std::optional<ApiResponse> response = std::nullopt,
        std::exception_ptr error = nullptr);
    // A refused TLS handshake, with the certificate checks that failed (none when the handshake failed
    // otherwise).
    static HttpFailure badCertificate(QString message, QString uri, QList<QSslError> certificateErrors);

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const QString &uri() const { return m_uri; }
    const std::optional<ApiResponse> &response() const { return m_response; }
    // The failure underneath an `unknown` one, when there is one.
    std::exception_ptr error() const { return m_error; }
    const QList<QSslError> &certificateErrors() const { return m_certificateErrors; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_message;
    QString m_uri;
    std::optional<ApiResponse> m_response;
    std::exception_ptr m_error;
    QList<QSslError> m_certificateErrors;
    std::string m_what;
};

} // namespace olvex
