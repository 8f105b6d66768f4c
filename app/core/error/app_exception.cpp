#include "app_exception.h"

namespace olvex {

AppException::AppException(QString message, std::optional<QString> code, std::exception_ptr wrappedError)
    : m_message(std::move(message))
    , m_code(std::move(code))
    , m_wrappedError(std::move(wrappedError))
    , m_what(toString().toStdString())
{
}

QString AppException::toString() const
{
    return QStringLiteral("AppException(") + m_code.value_or(QStringLiteral("null")) + QStringLiteral("): ")
        + m_message;
}

NetworkException::NetworkException(QString message, std::optional<QString> code,
    std::optional<int> statusCode, std::exception_ptr wrappedError)
    : AppException(std::move(message), std::move(code), std::move(wrappedError))
    , m_statusCode(statusCode)
{
}

NetworkException NetworkException::serverError(std::optional<QString> text)
{
    return NetworkException(
        text.value_or(QStringLiteral("Server error occurred")), QStringLiteral("SERVER_ERROR"), 500);
}

NetworkException NetworkException::notFound(std::optional<QString> text)
{
    return NetworkException(
        text ? *text + QStringLiteral(" not found") : QStringLiteral("Resource not found"),
        QStringLiteral("NOT_FOUND"), 404);
}

} // namespace olvex
