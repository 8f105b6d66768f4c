/*
 * Exercises the standin server as a client sees it, over real loopback sockets. One test launches
 * it as a separate process and drives it through its control routes; the others build a Standin
 * inside the test process and check routing, faults, tokens, the WebSocket upgrade and binding.
 * send() waits for its answer before it returns, so the requests of a test arrive one after
 * another and the checks on the request log can count on their order.
 */
#include <standin.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>

using namespace olvex::standin;

namespace {

// Status 0 means that no HTTP answer came, since a missing status attribute converts to 0. A body
// that is not a JSON object reads as an empty object.
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

Answer send(QNetworkAccessManager &manager, const QByteArray &method, const QString &url,
    const QByteArray &body = {}, const QByteArray &authorization = {})
{
    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("Content-Type", "application/json");
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // wait() only notices signals sent after it was called, so a reply that is already finished is
    // tested for first; otherwise it would cost the full five seconds and count as no answer.
    if (!reply->isFinished() && !finished.wait(5000))
        return {};
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
}

quint16 freePort()
{
    // Port 0 lets the system pick an unused port. The probe closes its socket on return, which
    // frees the port for the program to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestStandin : public QObject {
    Q_OBJECT
private slots:
    void runsAsAProcessOnTheGivenPort()
    {
        const quint16 port = freePort();
        QProcess program;
        program.start(QStringLiteral(STANDIN_PROGRAM), { "--port", QString::number(port) });
        QVERIFY(program.waitForStarted(5000));
        // The printed line tells that the program is listening; a request sent earlier could be
        // refused.
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 5000);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QCOMPARE(QString::fromUtf8(program.readLine()).trimmed(), "olvex-standin listening on " + base);

        QNetworkAccessManager manager;
        const Answer session = send(manager, "POST", base + "/__standin/session", R"({"user_id": 2})");
        QCOMPARE(session.status, 200);
        const QByteArray refresh = "Bearer " + session.json().value("refresh_token").toString().toUtf8();
        const Answer renewed = send(manager, "POST", base + "/api/v1/mobile/auth/refresh", {}, refresh);
        QCOMPARE(renewed.status, 200);
        QVERIFY(renewed.json().value("token").isString());
        QCOMPARE(
            send(manager, "POST", base + "/api/v1/mobile/auth/refresh", {}, refresh).status, 401); // rotated

        QCOMPARE(send(manager, "POST", base + "/__standin/faults",
                     R"({"path": "/api/v1/mobile/auth/refresh", "status": 503})")
                     .status,
            204);
        // Sent without a token: 503 instead of 401 shows that the fault answers before the route
        // checks who is asking.
        QCOMPARE(send(manager, "POST", base + "/api/v1/mobile/auth/refresh").status, 503);
        const QJsonArray log
            = QJsonDocument::fromJson(send(manager, "GET", base + "/__standin/requests").body).array();
        // The three refresh calls that ended in 200, 401 and 503. Calls to the control routes
        // under /__standin are not logged, while a request answered by a fault is.
        QCOMPARE(log.size(), 3);
        QCOMPARE(
            log.last().toObject().value("path").toString(), QStringLiteral("/api/v1/mobile/auth/refresh"));

        program.terminate();
        QVERIFY(program.waitForFinished(5000));
    }

    void faultsApplyToMatchingRequestsOnly()
    {
        Standin standin;
        QVERIFY(standin.start());
        standin.route("GET", "/items/{id}", [](Standin &, const Request &r) {
            return Reply::json(QJsonObject { { "id", r.args.value("id") } });
        });
        // The fault's count of 2 is used up by the GETs of /items/1 and /items/2. The POST and the
        // GET of /other in between do not use it, so the third matching GET reaches the route.
        standin.injectFault({ "GET", "/items/{id}", 500, {}, false, false, 2 });
        QNetworkAccessManager manager;
        const QString base = standin.baseUrl();

        QCOMPARE(send(manager, "POST", base + "/items/1").status, 405); // other method: untouched
        QCOMPARE(send(manager, "GET", base + "/items/1").status, 500);
        QCOMPARE(send(manager, "GET", base + "/other").status, 404);
        QCOMPARE(send(manager, "GET", base + "/items/2").status, 500);
        // The encoded slash belongs to one path segment. The route has to be matched before
        // decoding, or a/b would look like two segments and miss {id}.
        const Answer third = send(manager, "GET", base + "/items/a%2Fb");
        QCOMPARE(third.status, 200);
        QCOMPARE(third.json().value("id").toString(), QStringLiteral("a/b"));
        // Refused and faulted requests are logged like served ones: 405, 500, 404, 500 and 200
        // make five.
        QCOMPARE(standin.requests().size(), 5);
    }

    void bearerRoutesNeedAValidToken()
    {
        Standin standin;
        QVERIFY(standin.start());
        // The handler is given the user the token belongs to, so the email in the answer shows
        // whose token was recognised.
        standin.userRoute("GET", "/mine", [](Standin &, const Request &, DemoUser &user) {
            return Reply::json(QJsonObject { { "email", user.email } });
        });
        const Session session = standin.openSession(1);
        QNetworkAccessManager manager;
        const QString url = standin.baseUrl() + "/mine";

        QCOMPARE(send(manager, "GET", url).status, 401);
        const Answer mine = send(manager, "GET", url, {}, "Bearer " + session.token.toUtf8());
        QCOMPARE(mine.json().value("email").toString(), QStringLiteral("alex.morgan@olvex.test"));
        standin.expireToken(session.token);
        // The same token worked a moment ago, so only its expiry can explain the 401.
        QCOMPARE(send(manager, "GET", url, {}, "Bearer " + session.token.toUtf8()).status, 401);
    }

    void webSocketUpgradeReachesTheRoutes()
    {
        Standin standin;
        QVERIFY(standin.start());
        QSignalSpy connected(&standin, &Standin::webSocketConnected);
        QWebSocket client;
        QSignalSpy open(&client, &QWebSocket::connected);
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/app/demo-key?protocol=7").arg(standin.port())));
        QVERIFY(connected.wait(5000));
        // Client and server report the connection separately. The client's signal may have come
        // during the wait above, so its count is polled instead of waiting for a new signal.
        QTRY_COMPARE_WITH_TIMEOUT(open.size(), 1, 5000);
        // The signal carries the server's end of the connection, through which the test can send
        // to the client.
        auto *server = connected.first().first().value<QWebSocket *>();
        QCOMPARE(server->requestUrl().path(), QStringLiteral("/app/demo-key"));
        QSignalSpy received(&client, &QWebSocket::textMessageReceived);
        server->sendTextMessage(QStringLiteral("hello"));
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toString(), QStringLiteral("hello"));
    }

    void bindsOnlyLoopback()
    {
        Standin standin;
        // Port 0 rules out a port conflict, so the refusal must come from the address.
        QVERIFY(!standin.start(0, QHostAddress::Any));
        QVERIFY(!standin.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestStandin)
#include "test_standin.moc"
