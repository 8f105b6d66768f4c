/*
 * Sends one request with Qt and turns its end into an ApiResponse or a thrown HttpFailure. send()
 * builds the address, picks an encoding by the type the body holds, and hangs its certificate,
 * size, cancel and redirect handlers on the reply before it first suspends. After the wait it
 * sorts the outcome in a fixed order: the endings this code brought about come first, then
 * time-outs, certificate and transport errors, and last the HTTP status. The order matters because
 * Qt reports an abort with the same error whoever caused it.
 */
#include "http_transport.h"

#include "http_failure.h"
#include "origin.h"
#include "plain_text_rule.h"
#include "reply_size_limit.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace olvex {

namespace {

QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only containers: encode a scalar as the inside of a one-element list.
    const QByteArray list = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets: the string a is encoded as ["a"], 5 bytes, and mid(1, 3) leaves
    // "a" with its quotes.
    return list.mid(1, list.size() - 2);
}

// Quotes a name for a Content-Disposition parameter; CR, LF and quotes cannot end it early.
QByteArray dispositionValue(const QString &text)
{
    QByteArray out = text.toUtf8();
    // A name such as a"b leaves here as "a%22b", still one quoted value.
    out.replace('\\', "\\\\").replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

// The caller owns the result and must keep it alive until the reply is done, because Qt reads the
// parts from it while sending.
QHttpMultiPart *encodeMultipart(const MultipartBody &body)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const MultipartField &field : body.fields) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=" + dispositionValue(field.name);
        if (field.isFile())
            disposition += "; filename=" + dispositionValue(field.fileName);
        part.setRawHeader("Content-Disposition", disposition);
        if (!field.contentType.isEmpty())
            part.setRawHeader("Content-Type", field.contentType.toUtf8());
        part.setBody(field.data);
        multipart->append(part);
    }
    return multipart;
}

// Parameters such as "; charset=utf-8" do not disturb the search, and "+json" takes in types such
// as application/problem+json.
bool declaresJson(const ApiResponse &response)
{
    const QByteArray type = response.header("Content-Type").toLower();
    return type.contains("application/json") || type.contains("+json");
}

// When send() asks, refused redirects, oversized replies and time-outs have been sorted out
// already, so a cancelled operation that gets this far is reported as a cancel. The default also
// takes NoError, for a reply that ended without a status.
HttpFailure::Kind kindOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpFailure::Kind::connectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpFailure::Kind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailure::Kind::badCertificate;
    case QNetworkReply::OperationCanceledError:
        return HttpFailure::Kind::cancel;
    default:
        return HttpFailure::Kind::unknown;
    }
}

// The coroutine can resume inside the reply's finished signal, where deleting the sender directly
// is not allowed; deleteLater() waits for the event loop.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

HttpTransport::HttpTransport(QString baseUrl, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl))
    , m_timeout(timeout)
{
    while (m_baseUrl.endsWith('/'))
        m_baseUrl.chop(1);
}

QUrl HttpTransport::url(const ApiRequest &request) const
{
    QString text = m_baseUrl + (request.path.startsWith('/') ? request.path : '/' + request.path);
    if (!request.query.isEmpty()) {
        QByteArray query;
        for (const auto &[key, value] : request.query) {
            if (!query.isEmpty())
                query += '&';
            // Encoding both sides keeps separators inside a value from splitting it: q with the
            // value a&b becomes q=a%26b. The result is plain ASCII, so the Latin-1 conversion
            // below loses nothing.
            query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        text += '?' + QString::fromLatin1(query);
    }
    // Strict mode corrects nothing: a path with a character that is illegal in a URL gives an
    // invalid address, so paths must come already encoded.
    return QUrl(text, QUrl::StrictMode);
}

// The request is taken by value so that the coroutine frame owns it. A reference could dangle once
// the caller goes on while this waits for the network.
QCoro::Task<ApiResponse> HttpTransport::send(ApiRequest request)
{
    const QUrl target = url(request);
    // Refused before a socket is opened: the body may hold a password, the headers a token.
    if (const auto refusal = plainTextRefusal(target))
        throw HttpFailure(HttpFailure::Kind::unknown, *refusal, target.toString());
    QNetworkRequest req(target);
    // With this policy Qt holds each redirect until redirectAllowed() is emitted, which leaves the
    // decision to the handler connected below.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    const bool multipart = std::holds_alternative<MultipartBody>(request.body);
    for (const auto &[name, value] : request.headers) {
        // The form writes its own content type, with the boundary.
        if (!(multipart && name.compare("Content-Type", Qt::CaseInsensitive) == 0))
            req.setRawHeader(name, value);
    }

    // Qt's transfer time-out ends a request that makes no progress for that long, while
    // connecting as well as while receiving, and reports it like an abort: the clock tells
    // the two apart (coarse timers may fire a little early).
    req.setTransferTimeout(int(m_timeout.count()));
    QElapsedTimer clock;
    clock.start();

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    if (multipart) {
        QHttpMultiPart *form = encodeMultipart(std::get<MultipartBody>(request.body));
        reply.reset(m_manager.sendCustomRequest(req, request.method, form));
        // The reply takes over the form here, so both are deleted together. This can happen only
        // now, since the reply is made from the form.
        form->setParent(reply.get());
    } else if (const auto *json = std::get_if<QJsonValue>(&request.body)) {
        reply.reset(m_manager.sendCustomRequest(req, request.method, encodeJson(*json)));
    } else if (const auto *ordered = std::get_if<OrderedJsonObject>(&request.body)) {
        reply.reset(m_manager.sendCustomRequest(req, request.method, ordered->toJson()));
    } else if (request.method == "GET") {
        reply.reset(m_manager.get(req));
    } else if (request.method == "DELETE") {
        reply.reset(m_manager.deleteResource(req));
    } else {
        // An empty body, so that POST/PUT/PATCH still say "Content-Length: 0".
        reply.reset(m_manager.sendCustomRequest(req, request.method, QByteArray()));
    }

    bool redirectRefused = false;
    QNetworkReply *r = reply.get();
    // The handler only notes the errors and does not tell the reply to ignore them, so the
    // handshake still fails. The list goes into the badCertificate failure after the wait.
    QList<QSslError> certificateErrors;
    QObject::connect(
        r, &QNetworkReply::sslErrors, r, [&](const QList<QSslError> &errors) { certificateErrors = errors; });
    const ReplySizeLimit sizeLimit(r, request.maxResponseBytes);
    // There are three cases: no value means the request is not tied to an object, a null pointer
    // means that object is gone already and the request ends at once, and a live object aborts the
    // request when it is destroyed.
    if (request.cancelWith) {
        if (!*request.cancelWith)
            r->abort();
        else
            QObject::connect(request.cancelWith->data(), &QObject::destroyed, r, &QNetworkReply::abort);
    }
    QObject::connect(r, &QNetworkReply::redirected, r, [&, r](const QUrl &next) {
        // The API never sends a request elsewhere, and what it carries must not go along: a
        // token in the header, a password or a reset token in the body.
        if (sameOrigin(target, next)) {
            emit r->redirectAllowed();
        } else {
            // Set before abort(), whose error alone would look like a cancel or, late enough, a
            // time-out.
            redirectRefused = true;
            r->abort();
        }
    });

    co_await r;
    // The handlers refer to locals of this coroutine, while the reply lives on until its deferred
    // deletion. Without this, a late signal could reach variables that are gone.
    r->disconnect();

    ApiResponse response;
    response.url = r->url();
    const QString uri = response.url.toString();
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status line the variant is invalid and this is 0, so the checks below ask
    // status.isValid() to tell whether an answer came.
    response.statusCode = status.toInt();
    response.statusMessage = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.headers = r->rawHeaderPairs();
    // An aborted reply is closed, and its body stays empty.
    if (r->isOpen())
        response.body = r->readAll();

    if (redirectRefused) {
        throw HttpFailure(HttpFailure::Kind::unknown,
            QStringLiteral("The server sent this request on to another site, so it was stopped."),
            target.toString(), response);
    }
    if (sizeLimit.exceeded())
        throw HttpFailure(HttpFailure::Kind::unknown, sizeLimit.failureText(), uri);
    const QNetworkReply::NetworkError error = r->error();
    // With a limit of 30000 ms, a cancelled operation counts as a time-out from 27000 ms on and as
    // a cancel before that. The clock runs from the start of the request, not from its last
    // progress.
    if (error == QNetworkReply::OperationCanceledError && clock.elapsed() >= m_timeout.count() * 9 / 10) {
        throw HttpFailure(
            status.isValid() ? HttpFailure::Kind::receiveTimeout : HttpFailure::Kind::connectionTimeout,
            QStringLiteral("No progress within %1 ms").arg(m_timeout.count()), uri);
    }
    if (error == QNetworkReply::SslHandshakeFailedError)
        throw HttpFailure::badCertificate(r->errorString(), uri, certificateErrors);
    // Qt's codes from ContentAccessDenied upwards include those it derives from an HTTP status,
    // such as the one for 404. These have a proper answer and go on to the status check, so that
    // its body is kept.
    const bool transportError
        = error != QNetworkReply::NoError && (error < QNetworkReply::ContentAccessDenied);
    if (transportError || !status.isValid())
        throw HttpFailure(kindOfNetworkError(error), r->errorString(), uri);

    const bool succeeded = response.statusCode >= 200 && response.statusCode <= 299;
    // An error answer is decoded even when the caller wanted raw bytes, so that the failure
    // carries the server's explanation. A blank body is passed over rather than reported as
    // malformed.
    if ((request.decodeJson || !succeeded) && declaresJson(response) && !response.body.trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
        // Broken JSON is a failure of its own only for a 2xx. With any other status it is passed
        // over, and the status is reported below.
        if (parseError.error == QJsonParseError::NoError) {
            response.data = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        } else if (response.statusCode >= 200 && response.statusCode < 300) {
            throw HttpFailure(HttpFailure::Kind::unknown,
                QStringLiteral("Malformed JSON in the response: ") + parseError.errorString(), uri, response);
        }
    }
    // This takes in 3xx answers that were not followed, such as 304. Trimming drops the space left
    // behind when there is no reason phrase, as in HTTP/2: "Status 404".
    if (response.statusCode < 200 || response.statusCode > 299) {
        throw HttpFailure(HttpFailure::Kind::badResponse,
            QStringLiteral("Status %1 %2").arg(response.statusCode).arg(response.statusMessage).trimmed(),
            uri, response);
    }
    co_return response;
}

} // namespace olvex
