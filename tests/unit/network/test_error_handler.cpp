/*
 * Failures of many kinds go through ErrorHandler::handle(), and the NetworkException that comes
 * back is checked for code, message, status and wrapped error. The helpers in the unnamed
 * namespace build each failure as an exception_ptr, so a table row can hold it without throwing.
 * mapsFailures() walks the main table, while the other functions cover an exception that is
 * already a NetworkException and the text form of the result. Absent values are written in the
 * table as "" for the code and -1 for the status.
 */
#include "core/error/error_handler.h"
#include "core/error/failures.h"
#include "core/json/json_reader.h"
#include "core/network/http_failure.h"

#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {

using Kind = HttpFailure::Kind;

// Builds a server answer. With declaredJson set it gets a JSON content type and the parsed body in
// data. Without it both stay at their defaults, so the body text is all that hints at JSON.
ApiResponse response(int status, const QByteArray &body, bool declaredJson = true)
{
    ApiResponse r;
    r.statusCode = status;
    r.body = body;
    if (declaredJson) {
        r.headers = { { "Content-Type", "application/json" } };
        // fromJson() gives a null document for an empty or malformed body. Such a response, for
        // example response(409, ""), is therefore declared as JSON but carries a null value in
        // data.
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        r.data = doc.isObject() ? QJsonValue(doc.object())
            : doc.isArray()     ? QJsonValue(doc.array())
                                : QJsonValue();
    }
    return r;
}

// Wraps an HttpFailure of the given kind without throwing it. The response stays empty for
// failures that happen before a server answers, and inner is the lower-level exception that caused
// this one, null if there is none.
std::exception_ptr http(Kind kind, std::optional<ApiResponse> r = std::nullopt, QString message = {},
    std::exception_ptr inner = nullptr)
{
    return std::make_exception_ptr(
        HttpFailure(kind, std::move(message), QStringLiteral("http://127.0.0.1/x"), std::move(r), inner));
}

// Goes through HttpFailure::badCertificate() so that the failure carries the list of TLS errors. A
// failure made by http(Kind::badCertificate) has no such list, and the two paths give different
// messages.
std::exception_ptr certificate(QList<QSslError::SslError> errors)
{
    QList<QSslError> found;
    for (QSslError::SslError error : errors)
        found.append(QSslError(error));
    return std::make_exception_ptr(HttpFailure::badCertificate(
        QStringLiteral("SSL handshake failed"), QStringLiteral("https://127.0.0.1/x"), found));
}

// Adds nothing to its base. It exists to show that the handler recognises SocketFailure by its
// exact type: the rows that use this subclass end as UNKNOWN and not as NO_CONNECTION.
class DerivedSocketFailure : public SocketFailure {
public:
    using SocketFailure::SocketFailure;
};

} // namespace

// QTest stores column values through the meta-type system, so std::exception_ptr has to be
// declared before addColumn() and QFETCH can use it.
Q_DECLARE_METATYPE(std::exception_ptr)

class TestErrorHandler : public QObject {
    Q_OBJECT
private slots:
    void mapsFailures_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("code"); // "" = no code
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status"); // -1 = none
        // True where the result must keep an underlying error. In this table that holds for the
        // UNKNOWN rows and for the HTTP statuses that have no code of their own.
        QTest::addColumn<bool>("wrapped");

        QTest::newRow("connect time-out") << http(Kind::connectionTimeout) << "TIMEOUT"
                                          << "Request timed out" << -1 << false;
        QTest::newRow("send time-out") << http(Kind::sendTimeout) << "TIMEOUT"
                                       << "Request timed out" << -1 << false;
        QTest::newRow("receive time-out") << http(Kind::receiveTimeout) << "TIMEOUT"
                                          << "Request timed out" << -1 << false;
        // No TLS errors are attached here, so no particular check can be named and the general
        // text is used.
        QTest::newRow("bad certificate") << http(Kind::badCertificate) << "BAD_CERTIFICATE"
                                         << "Invalid SSL certificate" << -1 << false;
        // Which check refused the server's certificate, as the user needs it to get it mended.
        QTest::newRow("certificate from an unknown issuer") << certificate(
            { QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToVerifyFirstCertificate })
                                                            << "BAD_CERTIFICATE"
                                                            << "The server's certificate is not trusted" << -1
                                                            << false;
        QTest::newRow("self-signed certificate")
            << certificate({ QSslError::SelfSignedCertificate }) << "BAD_CERTIFICATE"
            << "The server's certificate is not trusted" << -1 << false;
        QTest::newRow("certificate for another name")
            << certificate({ QSslError::HostNameMismatch }) << "BAD_CERTIFICATE"
            << "The server's certificate is for another name" << -1 << false;
        // The host name error comes first in the list, yet the expected text is the one about
        // trust. The order of the list does not decide, and an untrusted issuer outranks a wrong
        // name.
        QTest::newRow("unknown issuer and another name")
            << certificate({ QSslError::HostNameMismatch, QSslError::SelfSignedCertificate })
            << "BAD_CERTIFICATE"
            << "The server's certificate is not trusted" << -1 << false;
        QTest::newRow("expired certificate")
            << certificate({ QSslError::CertificateExpired }) << "BAD_CERTIFICATE"
            << "The server's certificate is out of date" << -1 << false;
        // Revocation has no text of its own, so it gets the same message as a failure without any
        // TLS errors.
        QTest::newRow("other certificate failure")
            << certificate({ QSslError::CertificateRevoked }) << "BAD_CERTIFICATE"
            << "Invalid SSL certificate" << -1 << false;
        QTest::newRow("cancelled") << http(Kind::cancel) << "CANCELLED"
                                   << "Request cancelled" << -1 << false;
        QTest::newRow("connection error") << http(Kind::connectionError) << "NO_CONNECTION"
                                          << "No internet connection" << -1 << false;
        // The inner exception decides here: a plain SocketFailure turns an unknown failure into
        // NO_CONNECTION, and the text "boom" is dropped.
        QTest::newRow("unknown over a socket failure")
            << http(Kind::unknown, {}, "boom", std::make_exception_ptr(SocketFailure("reset")))
            << "NO_CONNECTION"
            << "No internet connection" << -1 << false;
        // The same failure with a subclass inside is not taken for a socket failure, so "boom"
        // survives and the error is wrapped.
        QTest::newRow("unknown over a socket failure subclass")
            << http(Kind::unknown, {}, "boom", std::make_exception_ptr(DerivedSocketFailure("reset")))
            << "UNKNOWN"
            << "boom" << -1 << true;
        QTest::newRow("unknown with text")
            << http(Kind::unknown, {}, "Malformed JSON in the response") << "UNKNOWN"
            << "Malformed JSON in the response" << -1 << true;
        QTest::newRow("unknown without text") << http(Kind::unknown) << "UNKNOWN"
                                              << "Unknown network error" << -1 << true;

        QTest::newRow("401 ignores server text")
            << http(Kind::badResponse, response(401, R"({"message":"Token expired"})")) << "UNAUTHORIZED"
            << "Unauthorized access" << 401 << false;
        QTest::newRow("403") << http(Kind::badResponse, response(403, R"({"message":"no"})")) << "FORBIDDEN"
                             << "Access forbidden" << 403 << false;
        // The server's message is used as the name of what is missing: "Contact" becomes "Contact
        // not found". An empty object gives the fixed text in the next row.
        QTest::newRow("404 with message")
            << http(Kind::badResponse, response(404, R"({"message":"Contact"})")) << "NOT_FOUND"
            << "Contact not found" << 404 << false;
        QTest::newRow("404 without text") << http(Kind::badResponse, response(404, "{}")) << "NOT_FOUND"
                                          << "Resource not found" << 404 << false;
        QTest::newRow("500 with message")
            << http(Kind::badResponse, response(500, R"({"message":"db down"})")) << "SERVER_ERROR"
            << "db down" << 500 << false;
        // The expected status is 500 although the server sent 503. The 502 row does the same, so
        // callers cannot tell server errors apart by status.
        QTest::newRow("503 with only error")
            << http(Kind::badResponse, response(503, R"({"error":"maintenance"})")) << "SERVER_ERROR"
            << "maintenance" << 500 << false;
        QTest::newRow("message wins over error")
            << http(Kind::badResponse, response(500, R"({"message":"first","error":"second"})"))
            << "SERVER_ERROR"
            << "first" << 500 << false;
        // A message that is an object and not text counts as absent, so the lookup moves on to
        // "error" and finds "second".
        QTest::newRow("non-text message falls to error")
            << http(Kind::badResponse, response(500, R"({"message":{"x":1},"error":"second"})"))
            << "SERVER_ERROR"
            << "second" << 500 << false;
        // The HTML page is not shown to the user: without parsed data the message is the fixed
        // one.
        QTest::newRow("502 plain text")
            << http(Kind::badResponse, response(502, "<html>Bad gateway</html>", false)) << "SERVER_ERROR"
            << "Server error occurred" << 500 << false;
        // Statuses without a code keep their real number, here 422, and the server's text is used
        // as it is.
        QTest::newRow("422 with message")
            << http(Kind::badResponse, response(422, R"({"message":"Email taken"})")) << ""
            << "Email taken" << 422 << true;
        // A list has no "message" or "error" key to read, so the general text is used although the
        // body is valid JSON.
        QTest::newRow("429 JSON list") << http(Kind::badResponse, response(429, R"(["slow down"])")) << ""
                                       << "Request failed" << 429 << true;
        // The body would parse, but the response was not declared as JSON and data stays null. The
        // text "hidden" must therefore not appear.
        QTest::newRow("400 JSON object undeclared")
            << http(Kind::badResponse, response(400, R"({"message":"hidden"})", false)) << ""
            << "Request failed" << 400 << true;

        QTest::newRow("socket failure")
            << std::make_exception_ptr(SocketFailure("refused")) << "NO_CONNECTION"
            << "No internet connection" << -1 << false;
        QTest::newRow("socket failure subclass")
            << std::make_exception_ptr(DerivedSocketFailure("refused")) << "UNKNOWN"
            << "refused" << -1 << true;
        QTest::newRow("time-out") << std::make_exception_ptr(TimeoutFailure("waited")) << "TIMEOUT"
                                  << "Request timed out" << -1 << false;
        QTest::newRow("decoding failure")
            << std::make_exception_ptr(json::JsonError("'email' is required")) << "UNKNOWN"
            << "'email' is required" << -1 << true;
        // C++ allows any type to be thrown. An int has no what() to quote, so the fixed text for
        // unknown errors stands in.
        QTest::newRow("not an exception") << std::make_exception_ptr(42) << "UNKNOWN"
                                          << "Unknown network error" << -1 << true;
    }

    void mapsFailures()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(bool, wrapped);

        const NetworkException e = ErrorHandler::handle(failure);
        QCOMPARE(e.code().value_or(QString()), code);
        // The line above reads a missing code and an empty code both as "". This one tells them
        // apart: a code that is present but empty would pass there and fail here.
        QCOMPARE(e.code().has_value(), !code.isEmpty());
        QCOMPARE(e.message(), message);
        QCOMPARE(e.statusCode().value_or(-1), status);
        QCOMPARE(bool(e.wrappedError()), wrapped);
    }

    void networkExceptionPassesThroughUntouched()
    {
        // The code FORBIDDEN and the status 418 do not belong together on purpose. If the handler
        // mapped the exception again instead of passing it on, at least one of them would change.
        const auto inner = std::make_exception_ptr(SocketFailure("x"));
        const NetworkException original(QStringLiteral("Custom"), QStringLiteral("FORBIDDEN"), 418, inner);
        const NetworkException e = ErrorHandler::handle(std::make_exception_ptr(original));
        QCOMPARE(e.message(), QStringLiteral("Custom"));
        QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("FORBIDDEN")));
        QCOMPARE(e.statusCode(), std::optional<int>(418));
        // Comparing two exception_ptr values asks whether they refer to the same exception object,
        // so a rebuilt error with equal text would fail.
        QVERIFY(e.wrappedError() == inner);
    }

    void textForm_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("coded") << http(Kind::badResponse, response(401, "{}"))
                               << "AppException(UNAUTHORIZED): Unauthorized access";
        QTest::newRow("no code, server text")
            << http(Kind::badResponse, response(422, R"({"message":"Bad"})")) << "AppException(null): Bad";
        // An empty body declared as JSON gives null data, so the general text is used, and the
        // missing code is printed as "null".
        QTest::newRow("no code, no text")
            << http(Kind::badResponse, response(409, "")) << "AppException(null): Request failed";
    }

    void textForm()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, text);
        const NetworkException e = ErrorHandler::handle(failure);
        QCOMPARE(e.toString(), text);
        // what() must give the same text as toString() in UTF-8, so a handler that knows only
        // std::exception logs the same line.
        QCOMPARE(QString::fromUtf8(e.what()), text);
    }
};

QTEST_GUILESS_MAIN(TestErrorHandler)
#include "test_error_handler.moc"
