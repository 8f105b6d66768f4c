/*
 * Answers HTTP on a loopback port from a table of routes, with sessions, faults and a request log
 * held in memory. The Server class turns a parsed request into a Request and passes it to
 * dispatch(), which handles admin paths at once and otherwise applies a matching fault or runs the
 * route found by answer(), then logs the request. The Reply goes back through a callback, maybe
 * after a delay. StandinRoutes objects have to exist before a Standin is constructed, since the
 * constructor installs their routes. Routes, sessions and log belong to the Standin, so they
 * outlast stop() and a new start().
 */
#include "standin.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <memory>

namespace olvex::standin {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QString formDecode(QByteArray text)
{
    // Plus signs go first: "a+b%2Bc" becomes "a b+c". After decoding, the escaped plus would turn
    // into a space as well.
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

// Empty parts are dropped, so "/a//b/" and "/a/b" give the same two segments.
QStringList segmentsOf(const QString &path)
{
    return path.split('/', Qt::SkipEmptyParts);
}

// Routes match the path as sent, so that an escaped "/" stays inside its segment.
QString encodedPath(const Request &request)
{
    return request.url.path(QUrl::FullyEncoded);
}

QJsonObject requestSummary(const Request &r)
{
    QJsonObject headers;
    for (const auto &[name, value] : r.headers)
        headers[QString::fromLatin1(name).toLower()] = QString::fromUtf8(value);
    return { { "method", QString::fromLatin1(r.method) }, { "path", r.path }, { "query", r.rawQuery },
        { "headers", headers }, { "body", QString::fromUtf8(r.body) } };
}

} // namespace

// The HTTP side: turns each parsed request into a Request and writes the Reply back on
// the same connection, possibly later.
class Server : public QAbstractHttpServer {
public:
    explicit Server(Standin &standin)
        : m_standin(standin)
    {
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
            while (hasPendingWebSocketConnections()) {
                // release() gives up ownership and the parent set next takes it, so the socket is
                // freed with the Standin even if nobody is connected to the signal.
                QWebSocket *socket = nextPendingWebSocketConnection().release();
                socket->setParent(&m_standin);
                emit m_standin.webSocketConnected(socket);
            }
        });
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // An upgrade is claimed without an answer: the server then completes the WebSocket
        // handshake itself and hands the socket over.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
        // Everything is copied out, since the log keeps the Request after the parsed one is gone.
        Request r;
        r.method = methodName(request.method());
        r.url = request.url();
        r.path = r.url.path();
        r.rawQuery = r.url.query(QUrl::FullyEncoded);
        // Split before decoding, so an escaped "&" or "=" stays inside its value. Only the first
        // "=" separates: "a=b=c" gives "a" and "b=c".
        for (const QByteArray &pair : r.rawQuery.toLatin1().split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf('=');
            r.query.append({ formDecode(pair.left(eq)), eq < 0 ? QString() : formDecode(pair.mid(eq + 1)) });
        }
        for (const auto &[name, value] : request.headers())
            r.headers.append({ name, value });
        r.body = request.body();

        // The reply may come after the client has gone; QPointer turns null when the socket is
        // destroyed.
        QPointer<QTcpSocket> target(socket);
        m_standin.dispatch(std::move(r), [target](const Reply &reply) {
            if (!target)
                return;
            QByteArray out
                = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
            for (const auto &[name, value] : reply.headers)
                out += name + ": " + value + "\r\n";
            if (reply.streamed) {
                // Without a length the client can tell the end of the body just by the connection
                // closing, so stream() is then told to close it.
                out += reply.declaresLength
                    ? "Content-Length: " + QByteArray::number(*reply.streamed) + "\r\n\r\n"
                    : QByteArray("Connection: close\r\n\r\n");
                target->write(out);
                stream(target, *reply.streamed, !reply.declaresLength);
                return;
            }
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
            target->write(out);
        });
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override { }

    // Writes the filler only as fast as the client takes it, so that the stand-in itself never
    // holds more than a little of it; a client that closes the connection ends it.
    static void stream(QTcpSocket *socket, qint64 size, bool closeAtEnd)
    {
        static const QByteArray chunk(256 * 1024, 'x');
        // Shared, because connect() copies the lambda: the direct call below and the signal have
        // to count down the same number.
        auto left = std::make_shared<qint64>(size);
        auto pump = [socket, left, closeAtEnd] {
            // The limit is 4 times 256 KiB, so 1 MiB, waiting in the socket. A size of 600 KiB
            // goes out as 256, 256 and 88 KiB.
            while (*left > 0 && socket->bytesToWrite() < 4 * chunk.size()) {
                const qint64 n = std::min<qint64>(*left, chunk.size());
                socket->write(chunk.constData(), n);
                *left -= n;
            }
            // Closes only after the buffer has drained; bytesWritten runs this check again as data
            // leaves.
            if (*left == 0 && closeAtEnd && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        // The socket is also the context object, so the connection ends with it and the lambda
        // does not run on a destroyed socket.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

private:
    Standin &m_standin;
};

Standin::Standin(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QWebSocket *>();
    for (const StandinRoutes::Install &install : StandinRoutes::all())
        install(*this);
}

// Defined here because unique_ptr needs the complete Server type to delete it, and the header only
// declares the class.
Standin::~Standin() = default;

bool Standin::start(quint16 port, const QHostAddress &address)
{
    if (!address.isLoopback())
        return false;
    // Comes after the address check, so a refused address leaves a running server alone. If
    // listen() then fails, the earlier server is gone too.
    stop();
    m_server = std::make_unique<Server>(*this);
    m_port = m_server->listen(address, port);
    if (m_port == 0)
        m_server.reset();
    return m_port != 0;
}

void Standin::stop()
{
    m_server.reset();
    m_port = 0;
}

bool Standin::isRunning() const
{
    return m_server != nullptr;
}

QString Standin::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void Standin::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    const QStringList segments = segmentsOf(pattern);
    // Placeholder names count as text: "/x/{id}" does not replace "/x/{key}". Both then stay, and
    // answer() tries the newer one first.
    m_routes.removeIf([&](const Route &r) { return r.method == method && r.segments == segments; });
    m_routes.append({ method, segments, std::move(handler) });
}

void Standin::userRoute(const QByteArray &method, const QString &pattern, UserHandler handler)
{
    // The token is looked up for each request, so expiry takes effect at once, and the handler
    // gets a user that is not null.
    route(method, pattern, [handler = std::move(handler)](Standin &s, const Request &request) {
        DemoUser *user = s.authenticate(request);
        return user ? handler(s, request, *user) : Reply::unauthenticated();
    });
}

void Standin::injectFault(Fault fault)
{
    const QStringList segments = segmentsOf(fault.path);
    m_faults.append({ std::move(fault), segments });
}

void Standin::clearFaults()
{
    m_faults.clear();
}

QList<Request> Standin::requests(const QByteArray &method, const QString &path) const
{
    QList<Request> out;
    for (const Request &r : m_log) {
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

void Standin::clearLog()
{
    m_log.clear();
}

Session Standin::openSession(qint64 userId)
{
    Session session { newToken("access"), newToken("refresh"), userId };
    // Both maps are needed: authenticate() goes from the access token to the refresh token and
    // from there to the session.
    m_sessions.insert(session.refreshToken, session);
    m_refreshByToken.insert(session.token, session.refreshToken);
    return session;
}

QString Standin::newToken(const char *kind)
{
    // The counter keeps the tokens of one instance distinct and shows their order; the first
    // session gets access-1 and refresh-2, each followed by 32 hex digits.
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(kind))
        .arg(++m_issued)
        .arg(QUuid::createUuid().toString(QUuid::Id128));
}

std::optional<Session> Standin::renewSession(const QString &refreshToken, bool rotateRefreshToken)
{
    const auto it = m_sessions.find(refreshToken);
    if (it == m_sessions.end())
        return std::nullopt;
    Session session = *it;
    m_sessions.erase(it);
    m_refreshByToken.remove(session.token);
    session.token = newToken("access");
    // With rotation the old refresh token works just once. Without it the session goes back under
    // the same key. The old access token is dropped in both cases.
    if (rotateRefreshToken)
        session.refreshToken = newToken("refresh");
    m_sessions.insert(session.refreshToken, session);
    m_refreshByToken.insert(session.token, session.refreshToken);
    return session;
}

// The access token stops working; its refresh token stays valid for a renewal.
void Standin::expireToken(const QString &token)
{
    m_refreshByToken.remove(token);
}

void Standin::expireAllTokens()
{
    // The sessions stay, so clients can still renew.
    m_refreshByToken.clear();
}

void Standin::endSession(const QString &token)
{
    // take() gives the refresh token and removes the access token in one step. An access token
    // that has expired no longer leads to its session, so that session stays.
    m_sessions.remove(m_refreshByToken.take(token));
}

DemoUser *Standin::authenticate(const Request &request)
{
    const std::optional<QString> token = request.bearerToken();
    if (!token)
        return nullptr;
    const auto refresh = m_refreshByToken.constFind(*token);
    if (refresh == m_refreshByToken.cend())
        return nullptr;
    const auto session = m_sessions.constFind(*refresh);
    return session == m_sessions.cend() ? nullptr : m_demo.user(session->userId);
}

std::optional<QHash<QString, QString>> Standin::match(const QStringList &pattern, const QString &path)
{
    const QStringList segments = segmentsOf(path);
    if (segments.size() != pattern.size())
        return std::nullopt;
    QHash<QString, QString> args;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &p = pattern[i];
        // Decoding comes after the split, so "/x/a%2Fb" matches "/x/{id}" with id "a/b". Other
        // segments are compared in their encoded form.
        if (p.startsWith('{') && p.endsWith('}'))
            args.insert(p.mid(1, p.size() - 2), QUrl::fromPercentEncoding(segments[i].toUtf8()));
        else if (p != segments[i])
            return std::nullopt;
    }
    return args;
}

std::optional<Fault> Standin::takeFault(const Request &request)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        ArmedFault &armed = m_faults[i];
        if (!armed.fault.method.isEmpty() && armed.fault.method != request.method)
            continue;
        if (!armed.fault.path.isEmpty() && !match(armed.segments, encodedPath(request)))
            continue;
        // Copied before removal, since armed refers into the list. A count of 2 drops to 1 and
        // stays armed, 1 drops to 0 and is removed, and -1 is not counted down.
        Fault fault = armed.fault;
        if (armed.fault.times > 0 && --armed.fault.times == 0)
            m_faults.removeAt(i);
        return fault;
    }
    return std::nullopt;
}

Reply Standin::answer(Request &request)
{
    // Tells a wrong method on a known path (405) from an unknown path (404).
    bool pathKnown = false;
    // Newest first, so a test can lay a route over an installed one whose pattern also matches.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        const std::optional<QHash<QString, QString>> args = match(it->segments, encodedPath(request));
        if (!args)
            continue;
        pathKnown = true;
        if (it->method != request.method)
            continue;
        request.args = *args;
        const Handler handler = it->handler; // a handler may replace routes
        try {
            return handler(*this, request);
        } catch (const std::exception &e) {
            // A faulty route must not take the event loop (and the test) down with it.
            return Reply::error(500, QStringLiteral("Stand-in route failed: ") + QString::fromUtf8(e.what()));
        }
    }
    return pathKnown ? Reply::error(405, QStringLiteral("Method not allowed.")) : Reply::notFound();
}

void Standin::dispatch(Request request, std::function<void(const Reply &)> respond)
{
    request.receivedAt = std::chrono::steady_clock::now();
    // Ahead of the faults and the log: a fault for any path cannot block the call that clears it.
    if (request.path.startsWith(QLatin1String("/__standin/")))
        return respond(admin(request));

    const std::optional<Fault> fault = takeFault(request);
    Reply reply;
    // The token itself is expired, not just refused once, so the client must renew it before
    // trying again.
    if (fault && fault->expiredToken) {
        if (const auto token = request.bearerToken())
            expireToken(*token);
        reply = Reply::unauthenticated();
    } else if (fault && fault->status && !fault->malformedJson) {
        reply = Reply::error(*fault->status, QStringLiteral("Injected failure"));
    } else {
        reply = answer(request);
    }
    // The route has run by now unless the token was expired, and the reply's status is kept when
    // the fault names none.
    if (fault && fault->malformedJson) {
        reply = Reply::text("{\"data\": [1, 2", fault->status.value_or(reply.status), "application/json");
    }
    m_log.append(request);

    if (fault && fault->delay.count() > 0) {
        // Only the reply is late; the route's changes are already made. With this as context the
        // timer does not fire once the Standin is destroyed.
        QTimer::singleShot(fault->delay, this, [respond = std::move(respond), reply] { respond(reply); });
        return;
    }
    respond(reply);
}

Reply Standin::admin(const Request &request)
{
    const QString what = request.path.mid(QStringLiteral("/__standin/").size());
    if (what == QLatin1String("faults") && request.method == "POST") {
        const QJsonObject o = request.json();
        Fault f;
        f.method = o.value("method").toString().toLatin1();
        f.path = o.value("path").toString();
        // Without a number here status stays unset, and the route itself answers, late or
        // malformed if asked.
        if (o.value("status").isDouble())
            f.status = o.value("status").toInt();
        f.delay = std::chrono::milliseconds(o.value("delay_ms").toInt());
        f.expiredToken = o.value("expired_token").toBool();
        f.malformedJson = o.value("malformed_json").toBool();
        f.times = o.value("times").toInt(1);
        injectFault(f);
        return Reply::noContent();
    }
    if (what == QLatin1String("faults") && request.method == "DELETE") {
        clearFaults();
        return Reply::noContent();
    }
    if (what == QLatin1String("session") && request.method == "POST") {
        const qint64 userId = request.json().value("user_id").toInteger(1);
        if (!m_demo.user(userId))
            return Reply::notFound();
        const Session session = openSession(userId);
        return Reply::json(
            QJsonObject { { "token", session.token }, { "refresh_token", session.refreshToken } });
    }
    if (what == QLatin1String("ping"))
        return Reply::json(QJsonObject { { "ok", true } });
    if (what == QLatin1String("requests") && request.method == "GET") {
        QJsonArray list;
        for (const Request &r : m_log)
            list.append(requestSummary(r));
        return Reply::json(list);
    }
    if (what == QLatin1String("requests") && request.method == "DELETE") {
        clearLog();
        return Reply::noContent();
    }
    return Reply::notFound();
}

namespace {
QList<StandinRoutes::Install> &installs()
{
    // Built on the first call, so StandinRoutes objects in other files can register whatever the
    // order of static construction.
    static QList<StandinRoutes::Install> list;
    return list;
}
}

StandinRoutes::StandinRoutes(Install install)
{
    // A Standin that already exists does not get routes registered later.
    installs().append(std::move(install));
}

const QList<StandinRoutes::Install> &StandinRoutes::all()
{
    return installs();
}

} // namespace olvex::standin
