#include "api_fixture.h"

#include "core/error/error_handler.h"
#include "core/network/api_endpoints.h"
#include "core/network/http_log.h"

#include <olvex/test/catch_all_proxy.h>
#include <olvex/test/log_capture.h>
#include <olvex/test/peak_memory.h>
#include <olvex/test/throw_away_ca.h>
#include <olvex/test/tls_terminator.h>

#include <QJsonArray>
#include <QLoggingCategory>
#include <QTest>

// The data rows of repeatFailure and statusOutcomes carry a Fault in a test column, which stores
// values by meta-type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(olvex::standin::Fault)

using namespace olvex;
using namespace olvex::standin;
using olvex::testing::ApiFixture;
using olvex::testing::LogCapture;
using olvex::testing::PeakMemory;
using olvex::testing::settle;

namespace {

// The two paths differ in what they demand: mePath answers for the user whose token came with the
// request, so an expired token gives a 401 there, while echoPath answers without any token.
const QString mePath = QStringLiteral("/test/me");
const QString echoPath = QStringLiteral("/test/echo");

// Routes belong to one server object, so every server a test talks to needs its own call, as the
// second one in redirects does.
void addTestRoutes(Standin &s)
{
    s.userRoute("GET", mePath, [](Standin &, const Request &, DemoUser &user) {
        return Reply::json(QJsonObject { { "data", user.profile } });
    });
    // The echo names the method it was reached by, so a test can tell from the answer alone which
    // verb arrived. A missing "q" comes back as an empty string.
    for (const QByteArray method : { "GET", "POST", "PUT", "PATCH", "DELETE" }) {
        s.route(method, echoPath, [](Standin &, const Request &r) {
            return Reply::json(QJsonObject {
                { "method", QString::fromLatin1(r.method) }, { "q", r.queryValue("q").value_or("") } });
        });
    }
    // Registered for a signed-in user on purpose: with an expired token the first upload gets a
    // 401, which makes the client send the form a second time.
    s.userRoute("POST", "/test/upload", [](Standin &, const Request &r, DemoUser &) {
        return Reply::json(QJsonObject { { "parts", int(r.formParts().size()) } });
    });
}

// An exception_ptr can only be looked into by throwing it again. The result is the HTTP status if
// the failure carries a response, 0 if it has none (no connection, for instance) and -1 for any
// other type of exception, so neither of the last two can pass for a real status.
int statusOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &f) {
        return f.response() ? f.response()->statusCode : 0;
    } catch (...) {
        return -1;
    }
}

// Only an HttpFailure is turned into a kind; another type of exception leaves this function and
// ends the test.
HttpFailure::Kind kindOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &f) {
        return f.kind();
    }
}

} // namespace

// The certificate authority is a member because it is needed twice: initTestCase makes the process
// trust it, and certificates() later issues server certificates from it.
class TestApiClient : public QObject {
    Q_OBJECT
    olvex::test::ThrowAwayCa m_trustedCa;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_trustedCa.isValid(), qPrintable(m_trustedCa.errorString()));
        // This applies to the whole process and no test takes it back. A test that needs an
        // untrusted issuer must therefore create an authority of its own, as certificates() does.
        olvex::test::trustInThisProcess(m_trustedCa.certificate());
    }

    // The stand-in behind a TLS terminator whose certificate is good, from an unknown issuer, or for another
    // host.
    void certificates_data()
    {
        QTest::addColumn<bool>("fromTrustedCa");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // empty: answered
        QTest::newRow("trusted") << true << "IP:127.0.0.1"
                                 << "";
        // Each failing row breaks one thing only. Here the name fits the address the client
        // connects to and just the issuer is unknown; in the next row the issuer is trusted and
        // just the name is wrong.
        QTest::newRow("issuer not trusted") << false << "IP:127.0.0.1"
                                            << "The server's certificate is not trusted";
        QTest::newRow("for another name") << true << "DNS:api.elsewhere.test"
                                          << "The server's certificate is for another name";
    }

    void certificates()
    {
        QFETCH(bool, fromTrustedCa);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ApiFixture f;
        addTestRoutes(f.server);
        olvex::test::ThrowAwayCa stranger(QStringLiteral("Unknown CA"));
        olvex::test::ThrowAwayCa &ca = fromTrustedCa ? m_trustedCa : stranger;
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        olvex::test::TlsTerminator terminator(ca.issue({ name }), f.server.port());
        QVERIFY2(terminator.listen(), qPrintable(terminator.errorString()));
        ApiClient client(
            f.storage, ApiClient::Options { QStringLiteral("https://127.0.0.1:%1").arg(terminator.port()) });
        const auto [response, failure, done] = settle(client.get(echoPath));
        QVERIFY(done);
        if (shown.isEmpty()) {
            QVERIFY(!failure);
            QCOMPARE(f.server.requests("GET", echoPath).size(), 1);
            return;
        }
        QCOMPARE(kindOf(failure), HttpFailure::Kind::badCertificate);
        const NetworkException e = ErrorHandler::handle(failure);
        QCOMPARE(e.code(), std::optional<QString>("BAD_CERTIFICATE"));
        QCOMPARE(e.message(), shown);
        // No completed handshake and an empty server log together show that the client broke off
        // while the certificate was being checked, before any part of the request was sent.
        QCOMPARE(terminator.handshakesCompleted(), 0);
        QVERIFY(f.server.requests().isEmpty());
    }

    // A password or a token in the clear only to this machine: a request to a remote http:// address ends
    // before a connection is opened. Were one opened, it would reach the loopback proxy, as the https://
    // request does.
    void plainTextToAnotherHostIsRefusedBeforeAnythingIsSent()
    {
        ApiFixture f;
        olvex::testing::CatchAllProxy proxy;
        // A private network address rather than a loopback one, so the rule for remote hosts
        // applies. Nothing has to listen there, since the client must stop before connecting.
        ApiClient plain(f.storage, ApiClient::Options { QStringLiteral("http://10.253.42.7:8000") });
        const QJsonObject credentials { { "email", "alex.morgan@olvex.test" },
            { "password", "harbor-demo-1" } };
        const auto [response, failure, done]
            = settle(plain.post(ApiEndpoints::authLogin, QJsonValue(credentials)));
        QVERIFY(done);
        const NetworkException e = ErrorHandler::handle(failure);
        QCOMPARE(e.message(),
            QStringLiteral("The server must be reached over an encrypted connection (https://)"));
        QCOMPARE(proxy.connections(), 0);

        ApiClient encrypted(f.storage,
            ApiClient::Options { QStringLiteral("https://10.253.42.7:8443"), std::chrono::seconds(5) });
        const auto [response2, failure2, done2] = settle(encrypted.get(echoPath));
        QVERIFY(failure2);
        QVERIFY(proxy.connections() > 0); // Qt tries a dropped connection again
    }

    void authorizationHeader_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("storedToken"); // invalid: none stored
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no token stored") << echoPath << QVariant() << QByteArray();
        // QVariant(QString()) is valid while QVariant() is not, so this row really stores an empty
        // token and the row before stores none. Neither may lead to a bare "Bearer " header.
        QTest::newRow("empty token stored") << echoPath << QVariant(QString()) << QByteArray();
        QTest::newRow("token stored") << echoPath << QVariant("tok-1") << QByteArray("Bearer tok-1");
        QTest::newRow("sign-in never carries it")
            << ApiEndpoints::authLogin << QVariant("tok-1") << QByteArray();
    }

    void authorizationHeader()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, storedToken);
        QFETCH(QByteArray, expected);
        ApiFixture f;
        addTestRoutes(f.server);
        // Sign-in is given a plain success here, so the row that posts to it ends without a
        // failure and its headers can be checked like the others.
        f.server.route("POST", ApiEndpoints::authLogin,
            [](Standin &, const Request &) { return Reply::json(QJsonObject {}); });
        if (storedToken.isValid())
            f.keychain.items.insert("auth_token", storedToken.toString());

        const auto [response, failure, done]
            = settle(f.client->post(path, QJsonValue(QJsonObject { { "a", 1 } })));
        QVERIFY(!failure);
        QCOMPARE(f.server.requests().size(), 1);
        const Request &sent = f.server.requests().first();
        QCOMPARE(sent.header("Authorization"), expected);
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QCOMPARE(sent.json().value("a").toInt(), 1);
    }

    // The expected Content-Length separates the methods: POST, PUT and PATCH without a body must
    // say "0" explicitly, whereas GET and DELETE go without the header.
    void methodsAndEmptyBodies_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("contentLength");
        QTest::newRow("GET") << QByteArray("GET") << QByteArray();
        QTest::newRow("POST") << QByteArray("POST") << QByteArray("0");
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("0");
        QTest::newRow("PATCH") << QByteArray("PATCH") << QByteArray("0");
        QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray();
    }

    void methodsAndEmptyBodies()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, contentLength);
        ApiFixture f;
        addTestRoutes(f.server);
        ApiClient &c = *f.client;
        auto task = method == "GET" ? c.get(echoPath)
            : method == "POST"      ? c.post(echoPath)
            : method == "PUT"       ? c.put(echoPath)
            : method == "PATCH"     ? c.patch(echoPath)
                                    : c.del(echoPath);
        // The task can only be moved, not copied, so it is handed over to settle.
        const auto [response, failure, done] = settle(std::move(task));
        QVERIFY(!failure);
        QCOMPARE(response->object().value("method").toString().toLatin1(), method);
        QCOMPARE(f.server.requests().first().header("Content-Length"), contentLength);
        QVERIFY(f.server.requests().first().body.isEmpty());
    }

    // The whole renewal in three requests: the GET with the old token (401), the POST to the
    // refresh path with the refresh token as bearer, and the GET again with the new token.
    void renewsOnceAndRepeats()
    {
        ApiFixture f;
        addTestRoutes(f.server);
        const Session old = f.signIn();
        // The token expires on the server only. The keychain still holds it, so the client sends
        // it and learns of the expiry from the 401.
        f.server.expireToken(old.token);

        const auto [response, failure, done] = settle(f.client->get(mePath));
        QVERIFY(!failure);
        QCOMPARE(response->object().value("data").toObject().value("id").toInt(), 1);

        const QList<Request> log = f.server.requests();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].header("Authorization"), "Bearer " + old.token.toUtf8());
        QCOMPARE(log[1].path, ApiEndpoints::authRefresh);
        QCOMPARE(log[1].header("Authorization"), "Bearer " + old.refreshToken.toUtf8());
        // The refresh token travels in the Authorization header alone, so the renewal has an empty
        // body but still names JSON as its content type.
        QVERIFY(log[1].body.isEmpty());
        QCOMPARE(log[1].header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(log[1].header("Accept"), QByteArray("application/json"));
        const QString renewed = f.keychain.items.value("auth_token");
        QVERIFY(renewed != old.token);
        QCOMPARE(log[2].header("Authorization"), "Bearer " + renewed.toUtf8());
        // This renewal hands out a new refresh token as well, and both have to be stored: keeping
        // the old one would leave a stale token for the next renewal.
        QVERIFY(f.keychain.items.value("refresh_token") != old.refreshToken);
    }

    void renewalWithoutRefreshTokenInAnswerKeepsTheOldOne()
    {
        ApiFixture f;
        addTestRoutes(f.server);
        const Session old = f.signIn();
        f.server.expireToken(old.token);
        f.server.route("POST", ApiEndpoints::authRefresh, [](Standin &s, const Request &r) {
            const auto session = s.renewSession(*r.bearerToken(), false);
            return Reply::json(QJsonObject { { "token", session->token } });
        });

        const auto [response, failure, done] = settle(f.client->get(mePath));
        QVERIFY(!failure);
        QVERIFY(f.keychain.items.value("auth_token") != old.token);
        QCOMPARE(f.keychain.items.value("refresh_token"), old.refreshToken);
    }

    // Every path where no renewal may happen or it is refused: the caller gets the first
    // 401 and the stored session stays as it was.
    void noRenewal_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("storeRefreshToken");
        QTest::addColumn<bool>("validRefreshToken");
        QTest::addColumn<int>("refreshPosts");
        QTest::newRow("no refresh token stored") << mePath << false << false << 0;
        QTest::newRow("renewal refused") << mePath << true << false << 1;
        // A valid refresh token is stored in this row and the next, so a renewal would be
        // possible; it is the path that rules it out.
        QTest::newRow("401 from sign-in") << ApiEndpoints::authLogin << true << true << 0;
        // The one POST counted here is the caller's own request. A count of 2 would mean that the
        // client tried to renew because its renewal was refused, which could go on without end.
        QTest::newRow("401 from renewal itself") << ApiEndpoints::authRefresh << true << true << 1;
    }

    void noRenewal()
    {
        QFETCH(QString, path);
        QFETCH(bool, storeRefreshToken);
        QFETCH(bool, validRefreshToken);
        QFETCH(int, refreshPosts);
        ApiFixture f;
        addTestRoutes(f.server);
        f.server.route("POST", ApiEndpoints::authLogin,
            [](Standin &, const Request &) { return Reply::unauthenticated(); });
        const Session session = f.signIn();
        f.server.expireToken(session.token);
        if (!storeRefreshToken)
            f.keychain.items.remove("refresh_token");
        else if (!validRefreshToken)
            f.keychain.items.insert("refresh_token", "unknown-refresh-token");
        if (path == ApiEndpoints::authRefresh)
            f.server.injectFault({ "POST", path, 401 });
        // Taken after the row's changes to the keychain and compared as a whole, so a removed,
        // altered or added entry would all show.
        const auto before = f.keychain.items;

        const auto [response, failure, done]
            = settle(path == mePath ? f.client->get(path) : f.client->post(path));
        QCOMPARE(statusOf(failure), 401);
        QCOMPARE(f.server.requests("POST", ApiEndpoints::authRefresh).size(), refreshPosts);
        QCOMPARE(f.keychain.items, before);
    }

    // The repeat after a successful renewal: only a 401 proves the session dead.
    void repeatFailure_data()
    {
        QTest::addColumn<Fault>("repeatFault");
        QTest::addColumn<int>("callerStatus");
        QTest::addColumn<bool>("sessionCleared");
        // The two rows differ in the answer to the second GET only. A 401 with a token that was
        // just issued clears the session; a 500 says nothing about the token, so the stored tokens
        // stay.
        QTest::newRow("repeat refused") << Fault { "GET", mePath, 401 } << 401 << true;
        QTest::newRow("repeat hits a server error") << Fault { "GET", mePath, 500 } << 500 << false;
    }

    void repeatFailure()
    {
        QFETCH(Fault, repeatFault);
        QFETCH(int, callerStatus);
        QFETCH(bool, sessionCleared);
        ApiFixture f;
        addTestRoutes(f.server);
        f.signIn();
        // Two more entries show how far the clearing goes: user_data belongs to the session and
        // goes with the tokens, while device_id has to survive in both rows.
        f.keychain.items.insert("device_id", "olvex-device");
        f.keychain.items.insert("user_data", "{}");
        Fault first { "GET", mePath, std::nullopt };
        first.expiredToken = true;
        // The order matters: both faults match the same GET and are used up one per request. The
        // first attempt meets the expired token, the renewal succeeds, and the repeat meets
        // repeatFault.
        f.server.injectFault(first);
        f.server.injectFault(repeatFault);

        const auto [response, failure, done] = settle(f.client->get(mePath));
        QCOMPARE(statusOf(failure), callerStatus);
        // The first attempt and one repeat. A third GET would mean that the client renews again
        // after a failed repeat.
        QCOMPARE(f.server.requests("GET", mePath).size(), 2);
        QCOMPARE(f.keychain.items.contains("auth_token"), !sessionCleared);
        QCOMPARE(f.keychain.items.contains("refresh_token"), !sessionCleared);
        QCOMPARE(f.keychain.items.contains("user_data"), !sessionCleared);
        QCOMPARE(f.keychain.items.value("device_id"), QStringLiteral("olvex-device"));
    }

    // While one renewal is running, another request that gets a 401 neither starts a second
    // renewal nor waits for the first; its caller receives the 401.
    void simultaneous401sRenewOnce()
    {
        ApiFixture f;
        addTestRoutes(f.server);
        const Session old = f.signIn();
        f.server.expireToken(old.token);
        Fault slowRenewal { "POST", ApiEndpoints::authRefresh, std::nullopt };
        slowRenewal.delay = std::chrono::milliseconds(800); // both 401s are in before it ends
        f.server.injectFault(slowRenewal);

        // Both requests are started before either is settled. Settling the first at once would let
        // its renewal finish before the second is sent, and the two would never overlap.
        auto first = f.client->get(mePath);
        auto second = f.client->get(mePath);
        const auto [firstResponse, firstFailure, firstDone] = settle(std::move(first));
        const auto [secondResponse, secondFailure, secondDone] = settle(std::move(second));

        QCOMPARE(f.server.requests("POST", ApiEndpoints::authRefresh).size(), 1);
        // Exactly one succeeds, but which one depends on whose 401 arrives first, so the test
        // leaves that open.
        QCOMPARE(int(!firstFailure) + int(!secondFailure), 1);
        QCOMPARE(statusOf(firstFailure ? firstFailure : secondFailure), 401);
        // Two first attempts plus the repeat of the one that renewed.
        QCOMPARE(f.server.requests("GET", mePath).size(), 3);
        QVERIFY(f.keychain.items.contains("auth_token")); // the failed one cleared nothing
    }

    void multipartBodyIsSentAgainOnTheRepeat()
    {
        ApiFixture f;
        addTestRoutes(f.server);
        f.server.expireToken(f.signIn().token);
        // 5008 bytes with a line break and bytes outside ASCII near the start, so text conversion
        // or line handling on the way would change the content compared below. The explicit length
        // 8 fixes how much of the literal is taken.
        const QByteArray photo = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, '\x7f');
        const MultipartBody form { { MultipartField::text("content", "hello + bye"),
            MultipartField::text("type", "mms"),
            MultipartField::file("attachments[0]", "photo \"1\".png", photo) } };

        const auto [response, failure, done] = settle(f.client->post("/test/upload", form));
        QVERIFY(!failure);
        QCOMPARE(response->object().value("parts").toInt(), 3);
        const QList<Request> uploads = f.server.requests("POST", "/test/upload");
        // The upload refused with 401 and its repeat. The loop holds both to the same content,
        // since a body consumed by the first attempt would leave the second one empty or cut
        // short.
        QCOMPARE(uploads.size(), 2);
        for (const Request &upload : uploads) {
            QVERIFY(upload.isMultipart());
            const QList<FormPart> parts = upload.formParts();
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts[0].name, QStringLiteral("content"));
            QCOMPARE(parts[0].data, QByteArray("hello + bye"));
            QCOMPARE(parts[1].data, QByteArray("mms"));
            QCOMPARE(parts[2].name, QStringLiteral("attachments[0]"));
            // A quotation mark in the file name would end the quoted parameter early, so each is
            // sent as %22 and stays that way in the parsed name.
            QCOMPARE(parts[2].fileName, QStringLiteral("photo %221%22.png"));
            QVERIFY(parts[2].contentType.isEmpty());
            QCOMPARE(parts[2].data, photo);
        }
    }

    void queryValuesArriveIntact()
    {
        ApiFixture f;
        addTestRoutes(f.server);
        // Full of characters that mean something in a URL: an unescaped "+" can be read as a
        // space, "#" would cut the query off, and "&" would split the value and make "a" a second
        // parameter, which the size check below would catch.
        const QString value = QStringLiteral("+1 (555) 010-0001 & a=b/é#?");
        const auto [response, failure, done] = settle(f.client->get(echoPath, { { "q", value } }));
        QVERIFY(!failure);
        QCOMPARE(f.server.requests().first().queryValue("q"), std::optional<QString>(value));
        QCOMPARE(f.server.requests().first().query.size(), 1);
    }

    void timeoutIsTimeoutNotCancelled()
    {
        // The client gives up after 200 ms while the answer is held back for 5 s. An end before
        // 3000 ms therefore comes from the client's own limit, with ample room for a slow machine.
        ApiFixture f(std::chrono::milliseconds(200));
        addTestRoutes(f.server);
        Fault slow { "GET", echoPath, std::nullopt };
        slow.delay = std::chrono::seconds(5);
        f.server.injectFault(slow);

        QElapsedTimer clock;
        clock.start();
        const auto [response, failure, done] = settle(f.client->get(echoPath));
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(kindOf(failure), HttpFailure::Kind::connectionTimeout); // not a byte came back
        QCOMPARE(ErrorHandler::handle(failure).code(), std::optional<QString>("TIMEOUT"));
    }

    void statusOutcomes_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("status"); // 0: success
        QTest::addColumn<QString>("code");
        QTest::newRow("204 is a success") << Fault { "GET", echoPath, 204 } << 0 << "";
        QTest::newRow("404 carries the response") << Fault { "GET", echoPath, 404 } << 404 << "NOT_FOUND";
        QTest::newRow("503") << Fault { "GET", echoPath, 503 } << 503 << "SERVER_ERROR";
        // A body that cannot be parsed is a failure even with status 200. The failure keeps that
        // status, and as 200 names no error the code is "UNKNOWN"; with the 500 below the status
        // still decides the code.
        Fault malformed { "GET", echoPath, std::nullopt };
        malformed.malformedJson = true;
        QTest::newRow("malformed JSON on 200") << malformed << 200 << "UNKNOWN";
        Fault malformedError { "GET", echoPath, 500 };
        malformedError.malformedJson = true;
        QTest::newRow("malformed JSON on 500") << malformedError << 500 << "SERVER_ERROR";
    }

    void statusOutcomes()
    {
        QFETCH(Fault, fault);
        QFETCH(int, status);
        QFETCH(QString, code);
        ApiFixture f;
        addTestRoutes(f.server);
        f.server.injectFault(fault);
        const auto [response, failure, done] = settle(f.client->get(echoPath));
        // Success is checked first and returns, so the 0 of these rows is never compared with the
        // 0 that statusOf gives for a failure without a response.
        if (status == 0) {
            QVERIFY(!failure);
            return;
        }
        QCOMPARE(statusOf(failure), status);
        QCOMPARE(ErrorHandler::handle(failure).code().value_or(""), code);
    }

    void noConnection()
    {
        ApiFixture f;
        // The address is taken while the server runs and used after it has stopped, so the client
        // connects to a port where nobody listens any more.
        const QString base = f.server.baseUrl();
        f.server.stop();
        ApiClient client(f.storage, ApiClient::Options { base });
        const auto [response, failure, done] = settle(client.get(echoPath));
        QCOMPARE(kindOf(failure), HttpFailure::Kind::connectionError);
        QCOMPARE(ErrorHandler::handle(failure).code(), std::optional<QString>("NO_CONNECTION"));
    }

    // No redirect leaves the API's origin, whether or not the request carries a token: sign-in
    // and password reset carry the password or the reset token in their bodies.
    void redirects_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("otherOrigin");
        const QString moved = QStringLiteral("/test/moved");
        // The only row that must succeed: a redirect within the origin is followed, even with a
        // token.
        QTest::newRow("same origin with token") << QByteArray("GET") << moved << 302 << true << false;
        QTest::newRow("other origin with token") << QByteArray("GET") << moved << 302 << true << true;
        QTest::newRow("other origin without token") << QByteArray("GET") << moved << 302 << false << true;
        // 307 and 308 oblige a client that follows them to repeat the method and the body, so
        // following one of these would hand the credentials to the other site.
        QTest::newRow("sign-in 307 elsewhere")
            << QByteArray("POST") << ApiEndpoints::authLogin << 307 << false << true;
        QTest::newRow("sign-in 308 elsewhere")
            << QByteArray("POST") << ApiEndpoints::authLogin << 308 << false << true;
        QTest::newRow("reset 307 elsewhere")
            << QByteArray("POST") << ApiEndpoints::authResetPassword << 307 << false << true;
        QTest::newRow("reset 308 elsewhere")
            << QByteArray("POST") << ApiEndpoints::authResetPassword << 308 << false << true;
    }

    void redirects()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, withToken);
        QFETCH(bool, otherOrigin);
        ApiFixture f;
        addTestRoutes(f.server);
        Standin other;
        QVERIFY(other.start());
        addTestRoutes(other);
        const QString target = (otherOrigin ? other.baseUrl() : f.server.baseUrl()) + echoPath;
        f.server.route(method, path, [target, status](Standin &, const Request &) {
            return Reply::text("", status).withHeader("Location", target.toUtf8());
        });
        if (withToken)
            f.signIn();
        const QJsonObject secret { { "email", "alex@example.test" }, { "password", "pw-1" },
            { "token", "reset-1" } };

        const auto [response, failure, done]
            = settle(method == "GET" ? f.client->get(path) : f.client->post(path, QJsonValue(secret)));
        QCOMPARE(!failure, !otherOrigin);
        if (otherOrigin) {
            QVERIFY(other.requests().isEmpty());
            // The caller gets the redirect's own status, 307 for example, because the redirect is
            // the last answer that was received.
            QCOMPARE(statusOf(failure), status);
            QCOMPARE(ErrorHandler::handle(failure).message(),
                QString("The server sent this request on to another site, so it was stopped."));
            return;
        }
        QCOMPARE(f.server.requests(method, echoPath).size(), 1);
    }

    // A response larger than its limit is given up as soon as that shows, before it is all in
    // memory: at once when its Content-Length says so, else once the limit is passed.
    void oversizedResponses_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("maxGrowth");
        constexpr qint64 mb = 1024 * 1024;
        // Growth must stay under 6 MB, less than the 10 MB limit itself, so the client cannot have
        // read up to the limit before giving up. Without a declared length it has to read that
        // far, hence the 22 MB in the next row, still well below the 40 MB on offer.
        QTest::newRow("declared too large") << 40 * mb << true << false << 6 * mb;
        QTest::newRow("streamed past the limit") << 40 * mb << false << false << 22 * mb;
        // 10 * 1048576 - 1 = 10485759 bytes, the last size below the limit. The -1 is a filler, as
        // growth is not checked for an accepted answer.
        QTest::newRow("just under the limit") << 10 * mb - 1 << true << true << qint64(-1);
    }

    void oversizedResponses()
    {
        QFETCH(qint64, size);
        QFETCH(bool, declared);
        QFETCH(bool, accepted);
        QFETCH(qint64, maxGrowth);
        ApiFixture f;
        f.server.route("GET", "/test/large", [size, declared](Standin &, const Request &) {
            return Reply::stream(size, "application/octet-stream", declared);
        });
        // Created after the fixture and its route, right before the request, so that their set-up
        // does not count as growth.
        PeakMemory memory;
        const auto [response, failure, done] = settle(f.client->get("/test/large"));
        QCOMPARE(!failure, accepted);
        if (accepted) {
            QCOMPARE(response->body.size(), size);
            return;
        }
        QCOMPARE(ErrorHandler::handle(failure).message(),
            QString("The server sent more than 10 MB in one answer, so it was not loaded."));
        QVERIFY2(memory.growth() < maxGrowth, qPrintable(QString("grew by %1 bytes").arg(memory.growth())));
    }

    // Every planted secret contains "SECRET" and a number of its own: one search finds any leak,
    // and the number tells where it came from. They sit in request and response bodies, in nested
    // objects and arrays, in a Set-Cookie header and in a broken body.
    void logMasksCredentials()
    {
        ApiFixture f;
        f.server.route("POST", ApiEndpoints::authLogin, [](Standin &, const Request &) {
            return Reply::json(QJsonObject { { "token", "tok-SECRET-1" }, { "refresh_token", "ref-SECRET-2" },
                { "user", QJsonObject { { "email", "alex@example.test" } } } });
        });
        f.server.userRoute("GET", ApiEndpoints::telephonyConfig, [](Standin &, const Request &, DemoUser &) {
            return Reply::json(
                QJsonObject { { "data",
                    QJsonObject {
                        { "sip", QJsonObject { { "username", "1001" }, { "password", "sip-SECRET-3" } } },
                        { "ice_servers",
                            QJsonArray { QJsonObject { { "urls", "turn:127.0.0.1:3478" }, { "username", "u" },
                                { "credential", "ice-SECRET-4" } } } } } } })
                .withHeader("Set-Cookie", "session=cookie-SECRET-8");
        });

        // The object is never closed, so parsing fails and no field can be singled out for
        // masking. The token in it must still stay out of the log.
        f.server.route("GET", "/test/broken", [](Standin &, const Request &) {
            return Reply::text(R"({"token": "tok-SECRET-9", )", 200, "application/json");
        });

        // Has to be in place before the first request, and switches on the debug output of the
        // HTTP category that the test reads.
        LogCapture log(QStringLiteral("olvex.http.debug=true"), "olvex.http");
        const QJsonObject login { { "email", "alex@example.test" }, { "password", "pw-SECRET-5" },
            { "nested",
                QJsonArray { QJsonObject {
                    { "current_password", "pw-SECRET-6" }, { "password_confirmation", "pw-SECRET-7" } } } } };
        QVERIFY(!settle(f.client->post(ApiEndpoints::authLogin, QJsonValue(login))).failure);
        // The telephony route needs a real user, which the made-up login answer does not provide.
        // This session's token lacks the "SECRET" marker, so it is searched for separately below.
        const Session session = f.signIn();
        QVERIFY(!settle(f.client->get(ApiEndpoints::telephonyConfig)).failure);
        QVERIFY(settle(f.client->get("/test/broken")).failure); // JSON that cannot be masked

        const QString text = log.lines().join('\n');
        // The address and the SIP user name must remain readable. This shows that masking is
        // selective and also that the bodies were logged at all, without which the search for
        // secrets would pass on an empty log.
        QVERIFY(text.contains("alex@example.test"));
        QVERIFY(text.contains("1001"));
        QVERIFY(text.contains(HttpLog::mask));
        QVERIFY(text.contains("Authorization: " + QString::fromLatin1(HttpLog::mask)));
        QVERIFY2(!text.contains("SECRET"), qPrintable(text));
        QVERIFY(!text.contains(session.token));
        // Checked entry by entry because the joined text has line breaks of its own. An entry with
        // a break inside would leave later lines without the "[HTTP] " prefix.
        for (const QString &line : log.lines()) {
            QVERIFY2(line.startsWith("[HTTP] "), qPrintable(line));
            QVERIFY(!line.contains('\n'));
        }
    }
};

// Runs the tests under a QCoreApplication, which gives the network code its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
