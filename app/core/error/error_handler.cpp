#include "error_handler.h"

#include "failures.h"

#include "core/network/certificate_failure.h"
#include "core/network/http_failure.h"

#include <QJsonObject>

#include <typeinfo>

namespace olvex {

namespace {

NetworkException fixed(const char *message, const char *code, std::optional<int> status = std::nullopt)
{
    return NetworkException(QString::fromLatin1(message), QString::fromLatin1(code), status);
}

NetworkException timeout()
{
    return fixed("Request timed out", "TIMEOUT");
}
NetworkException noConnection()
{
    return fixed("No internet connection", "NO_CONNECTION");
}

// Exact type, not a subclass.
bool isSocketFailure(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const SocketFailure &e) {
        return typeid(e) == typeid(SocketFailure);
    } catch (...) {
        return false;
    }
}

// "message", else "error", of a body the server declared as a JSON object. A member that is not text counts
// as absent.
std::optional<QString> serverText(const ApiResponse &response)
{
    if (!response.data.isObject())
        return std::nullopt;
    const QJsonObject object = response.data.toObject();
    for (const char *key : { "message", "error" }) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
    }
    return std::nullopt;
}

} // namespace

NetworkException ErrorHandler::handle(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkException &e) {
        return e;
    } catch (const HttpFailure &e) {
        return handleHttpError(e, failure);
    } catch (const SocketFailure &e) {
        if (typeid(e) == typeid(SocketFailure))
            return noConnection();
        return NetworkException(
            QString::fromUtf8(e.what()), QStringLiteral("UNKNOWN"), std::nullopt, failure);
    } catch (const TimeoutFailure &) {
        return timeout();
    } catch (const AppException &e) {
        return NetworkException(e.toString(), QStringLiteral("UNKNOWN"), std::nullopt, failure);
    } catch (const std::exception &e) {
        return NetworkException(
            QString::fromUtf8(e.what()), QStringLiteral("UNKNOWN"), std::nullopt, failure);
    } catch (...) {
        return NetworkException(
            QStringLiteral("Unknown network error"), QStringLiteral("UNKNOWN"), std::nullopt, failure);
    }
}

NetworkException ErrorHandler::handleHttpError(const HttpFailure &failure, std::exception_ptr original)
{
    switch (failure.kind()) {
    case HttpFailure::Kind::connectionTimeout:
    case HttpFailure::Kind::sendTimeout:
    case HttpFailure::Kind::receiveTimeout:
        return timeout();
    case HttpFailure::Kind::badCertificate:
        return NetworkException(certificateFailureText(failure.certificateErrors())
                                    .value_or(QStringLiteral("Invalid SSL certificate")),
            QStringLiteral("BAD_CERTIFICATE"));
    case HttpFailure::Kind::cancel:
        return fixed("Request cancelled", "CANCELLED");
    case HttpFailure::Kind::connectionError:
        return noConnection();
    case HttpFailure::Kind::unknown:
        if (isSocketFailure(failure.error()))
            return noConnection();
        return NetworkException(
            failure.message().isEmpty() ? QStringLiteral("Unknown network error") : failure.message(),
            QStringLiteral("UNKNOWN"), std::nullopt, original);
    case HttpFailure::Kind::badResponse:
        break;
    }

    const ApiResponse response = failure.response().value_or(ApiResponse {});
    const std::optional<QString> text = serverText(response);
    const int status = response.statusCode;
    if (status == 401)
        return fixed("Unauthorized access", "UNAUTHORIZED", 401);
    if (status == 403)
        return fixed("Access forbidden", "FORBIDDEN", 403);
    if (status == 404)
        return NetworkException::notFound(text);
    if (status >= 500)
        return NetworkException::serverError(text);
    return NetworkException(text.value_or(QStringLiteral("Request failed")), std::nullopt, status, original);
}

} // namespace olvex
