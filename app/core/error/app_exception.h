#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace olvex {

// The application's error value: a sentence fit for the user, an optional code and,
// for diagnosis, the failure that was mapped.
class AppException : public std::exception {
public:
    explicit AppException(QString message, std::optional<QString> code = std::nullopt,
        std::exception_ptr wrappedError = nullptr);

    const QString &message() const { return m_message; }
    const std::optional<QString> &code() const { return m_code; }
    std::exception_ptr wrappedError() const { return m_wrappedError; }

    // "AppException(" + code + "): " + message; a missing code reads "null".
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::optional<QString> m_code;
    std::exception_ptr m_wrappedError;
    std::string m_what;
};

// A failed server call, with the HTTP status that the mapping assigned.
class NetworkException : public AppException {
public:
    explicit NetworkException(QString message, std::optional<QString> code = std::nullopt,
        std::optional<int> statusCode = std::nullopt, std::exception_ptr wrappedError = nullptr);

    static NetworkException serverError(std::optional<QString> text = std::nullopt);
    static NetworkException notFound(std::optional<QString> text = std::nullopt);

    const std::optional<int> &statusCode() const { return m_statusCode; }

private:
    std::optional<int> m_statusCode;
};

} // namespace olvex
