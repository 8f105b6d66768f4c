/*
 * Exercises the Pusher protocol client, QtPusherConnection, against a local PusherTestServer over
 * real sockets. Fixture starts the server, builds options with short timings and creates a
 * connection that stays idle until a test connects it. Tests then set the server misbehaving
 * (closing with a code, withholding answers, sending broken or huge frames) and check state,
 * signals, timing and the frames the server recorded. Server settings that affect the handshake
 * have to be made before connecting. Time checks use windows, since timers and the event loop add
 * some delay.
 */
#include <olvex/test/pusher_test_server.h>
#include <qt_pusher_channels.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <QCoro/QCoroNetworkReply>

using namespace olvex;
using namespace olvex::platform;
using olvex::plugins::QtPusherConnection;
using olvex::testing::PusherTestServer;
using namespace std::chrono_literals;

// Lets the state travel in a QVariant, which is how signal spies store arguments and how the tests
// build the value to compare with.
Q_DECLARE_METATYPE(olvex::platform::PusherConnectionState)

namespace {

// Asks the test server's HTTP responder, as the application asks its REST service.
QCoro::Task<QString> authorizeOverHttp(
    QNetworkAccessManager *http, QString url, QString channel, QString socketId)
{
    // Braces are used because round ones would make this a function declaration. The strings are
    // parameters by value, so they live in the coroutine's frame and outlast the wait below.
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body { { "socket_id", socketId }, { "channel_name", channel } };
    // The post is awaited until the reply has finished; the unique_ptr then deletes it however the
    // coroutine ends, also when it throws.
    std::unique_ptr<QNetworkReply> reply(co_await http->post(request, QJsonDocument(body).toJson()));
    // Without any HTTP answer the attribute is missing and this becomes 0, so a network failure
    // throws as well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The exception's text comes out as the reason given by subscriptionFailed, and
    // refusedSubscriptionsFail compares it word for word.
    if (status != 200)
        throw std::runtime_error(
            QStringLiteral("Authentication failed with status %1").arg(status).toStdString());
    co_return QJsonDocument::fromJson(reply->readAll()).object().value("auth").toString();
}

// For failure messages: "opened at 0,200,600" (ms after the first).
QString openedAt(const QList<qint64> &times)
{
    QStringList relative;
    // first() is reached inside the loop alone, so an empty list is allowed and gives just "opened
    // at ".
    for (qint64 ms : times)
        relative.append(QString::number(ms - times.first()));
    return QStringLiteral("opened at ") + relative.join(',');
}

// The member order matters: connection is declared last and so destroyed first, while the server
// and the network manager used by its authorize callback still exist.
struct Fixture {
    PusherTestServer server;
    QNetworkAccessManager http;
    std::unique_ptr<QtPusherConnection> connection;

    // The tune callback may change any option after the defaults are set and before the connection
    // is made from them.
    explicit Fixture(std::function<void(PusherOptions &, PusherTestServer &)> tune = {})
    {
        if (!server.start())
            qFatal("pusher test server did not start");
        PusherOptions options;
        options.key = server.key();
        options.host = QStringLiteral("127.0.0.1");
        options.port = server.port();
        options.useTLS = false;
        // Pause and back-off differ on purpose, so that a test can tell from the delay which of
        // them was used.
        options.reconnectPause = 100ms;
        options.backoffInitial = 300ms;
        options.backoffMax = 2s;
        options.handshakeTimeout = 3s;
        const QString url = server.authUrl();
        // Captures this for the network manager, so the fixture must stay where it was built; the
        // URL is copied.
        options.authorize = [this, url](QString channel, QString socketId) {
            return authorizeOverHttp(&http, url, channel, socketId);
        };
        // An empty function counts as false, so a plain Fixture keeps the defaults. The server
        // already runs here, and its key and port can be used.
        if (tune)
            tune(options, server);
        // Created but not connected, which leaves a test time to set up the server or attach
        // spies.
        connection = std::make_unique<QtPusherConnection>(options);
    }

    bool connectNow()
    {
        connection->connect();
        return QTest::qWaitFor([&] { return connection->state() == PusherConnectionState::connected; }, 5000);
    }
};

} // namespace

class TestPusherClient : public QObject {
    Q_OBJECT
private slots:
    // Registers the type at run time as well, for the spy on stateChanged.
    void initTestCase() { qRegisterMetaType<PusherConnectionState>(); }

    void handshakeGivesTheServersSocketId()
    {
        Fixture f;
        QSignalSpy connected(f.connection.get(), &PusherConnection::connected);
        QVERIFY(f.connectNow());
        QCOMPARE(connected.size(), 1);
        // The server's list holds exactly one id and it is the client's, so the id was taken from
        // the handshake and there is no second connection.
        QCOMPARE(f.server.socketIds(), QStringList { f.connection->socketId() });
        QCOMPARE(f.connection->url().query(),
            QStringLiteral("protocol=7&client=olvex-desktop&version=1.0&flash=false"));
    }

    void aWrongKeyIsRefusedAndNotRetried()
    {
        Fixture f([](PusherOptions &o, PusherTestServer &) { o.key = QStringLiteral("someone-else"); });
        QSignalSpy errors(f.connection.get(), &PusherConnection::errorOccurred);
        f.connection->connect();
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
        // The error is reported first; the state must then settle at disconnected and not at
        // reconnecting.
        QTRY_COMPARE_WITH_TIMEOUT(f.connection->state(), PusherConnectionState::disconnected, 5000);
        QTest::qWait(700); // longer than the first back-off
        QCOMPARE(f.server.connectionCount(), 0);
        QCOMPARE(f.connection->state(), PusherConnectionState::disconnected);
    }

    void privateChannelSubscribesWithAVerifiedSignatureAndDeliversEvents()
    {
        Fixture f;
        QVERIFY(f.connectNow());
        PusherChannel *channel = f.connection->subscribe(QStringLiteral("private-conversation.5"));
        // subscribe() returns before the server has answered, so a spy attached right after it
        // still catches the result once the event loop runs.
        QSignalSpy succeeded(channel, &PusherChannel::subscriptionSucceeded);
        QSignalSpy events(channel, &PusherChannel::eventReceived);
        QVERIFY(succeeded.wait(5000));
        QVERIFY(channel->isSubscribed());
        const auto subscribeFrames = f.server.framesFromClients("pusher:subscribe");
        QCOMPARE(subscribeFrames.size(), 1);
        // The expected signature is computed from this connection's socket id and the channel
        // name, so one made for another socket or channel would not match.
        QVERIFY(subscribeFrames.first().text.contains(PusherTestServer::sign(
            f.server.key(), f.server.secret(), f.connection->socketId(), channel->name())));

        // Object data arrives decoded; text that is not JSON and "" arrive as they were sent.
        f.server.publish(
            channel->name(), "message.received", QJsonObject { { "message", QJsonObject { { "id", 1 } } } });
        f.server.publish(channel->name(), "junk", QStringLiteral("{not json"));
        f.server.publish(channel->name(), "empty", QStringLiteral(""));
        f.server.sendRawToAll(QStringLiteral("this is no frame"));
        f.server.publish(QStringLiteral("private-other"), "message.received", QJsonObject {});
        // Five things were sent, but the raw text is no frame and one event belongs to another
        // channel, which leaves three.
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 5000);
        QCOMPARE(
            events.at(0).at(1).toJsonValue().toObject().value("message").toObject().value("id").toInt(), 1);
        QCOMPARE(events.at(1).at(1).toJsonValue().toString(), QStringLiteral("{not json"));
        QCOMPARE(events.at(2).at(1).toJsonValue().toString(), QString());
        QCOMPARE(f.connection->state(), PusherConnectionState::connected);
    }

    void refusedSubscriptionsFail_data()
    {
        QTest::addColumn<bool>("refusedByAuthEndpoint");
        QTest::newRow("server refuses the channel") << false;
        QTest::newRow("auth endpoint answers 403") << true;
    }
    void refusedSubscriptionsFail()
    {
        QFETCH(bool, refusedByAuthEndpoint);
        // Signed locally, the server itself has to refuse; over HTTP the auth endpoint does.
        Fixture f([&](PusherOptions &o, PusherTestServer &server) {
            // The default HTTP authorisation is kept for the row where the endpoint refuses; the
            // other row replaces it.
            if (!refusedByAuthEndpoint) {
                o.authorize = [&server](QString channel, QString socketId) -> QCoro::Task<QString> {
                    // This signature is valid, so the refusal can only come from the server's list
                    // of refused channels.
                    co_return PusherTestServer::sign(server.key(), server.secret(), socketId, channel);
                };
            }
        });
        QVERIFY(f.connectNow());
        const QString name = QStringLiteral("private-user.9.calls");
        // Has to come before subscribe(), so that the refusal is already in force when the request
        // is made.
        f.server.refuseChannel(name);
        PusherChannel *channel = f.connection->subscribe(name);
        QSignalSpy failed(channel, &PusherChannel::subscriptionFailed);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().first().toString(),
            refusedByAuthEndpoint ? QStringLiteral("Authentication failed with status 403")
                                  : QStringLiteral("Subscription refused"));
        QVERIFY(!channel->isSubscribed());
        // When authorisation fails there is no signature to send, so the server must see no
        // subscribe frame at all.
        QCOMPARE(f.server.framesFromClients("pusher:subscribe").size(), refusedByAuthEndpoint ? 0 : 1);
        // A refused channel must not bring down the connection that other channels share.
        QCOMPARE(f.connection->state(), PusherConnectionState::connected);
    }

    void subscribingWhileDisconnectedFails()
    {
        Fixture f;
        // A subscription is not kept for later when there is no connection: the call throws.
        QVERIFY_THROWS_EXCEPTION(PluginError, f.connection->subscribe(QStringLiteral("private-x")));
    }

    void heartbeatPingsAfterSilenceAndAnswersServerPings()
    {
        Fixture f;
        // The server announces this value in its handshake, so it must be set before connecting.
        f.server.setActivityTimeoutSeconds(1);
        QVERIFY(f.connectNow());
        QTRY_COMPARE_WITH_TIMEOUT(f.server.framesFromClients("pusher:ping").size(), 1, 3000);
        QTest::qWait(300);
        QCOMPARE(f.connection->state(), PusherConnectionState::connected); // the pong came
        // The other direction: a ping from the server must be answered with a pong.
        f.server.pingAll();
        QTRY_COMPARE_WITH_TIMEOUT(f.server.framesFromClients("pusher:pong").size(), 1, 3000);
    }

    // With a short server timeout the client pings at that pace, not only once per pong wait.
    void everyPongReArmsTheHeartbeat()
    {
        // Much longer than the 1 s activity timeout, so a heartbeat that waited out the pong time
        // would be clearly slower.
        Fixture f([](PusherOptions &o, PusherTestServer &) { o.pongTimeout = 5s; });
        f.server.setActivityTimeoutSeconds(1);
        QVERIFY(f.connectNow());
        QTest::qWait(3600);
        const qsizetype pings = f.server.framesFromClients("pusher:ping").size();
        // At one ping a second they fall at about 1, 2 and 3 s within the 3.6 s wait; a fourth is
        // tolerated.
        QVERIFY2(pings >= 3 && pings <= 4, qPrintable(QString::number(pings)));
        QCOMPARE(f.connection->state(), PusherConnectionState::connected);
    }

    // Ours is 1.5 s: the server may shorten it, down to a second, never lengthen it or stop it.
    void theServersActivityTimeoutIsBounded_data()
    {
        QTest::addColumn<double>("serverSeconds");
        QTest::addColumn<int>("firstPingMs");
        QTest::newRow("shorter than ours") << 1.0 << 1000;
        QTest::newRow("longer than ours") << 30.0 << 1500;
        // Far too large for a timer interval, so it must be limited before it is converted; our
        // 1500 ms applies.
        QTest::newRow("beyond any timer") << 1e300 << 1500;
        // Positive but tiny, so it is raised to the lower bound of one second.
        QTest::newRow("a millisecond") << 0.001 << 1000;
        // Zero and negative values are ignored, not raised to a second, which leaves our 1500 ms.
        QTest::newRow("zero") << 0.0 << 1500;
        QTest::newRow("negative") << -5.0 << 1500;
    }
    void theServersActivityTimeoutIsBounded()
    {
        QFETCH(double, serverSeconds);
        QFETCH(int, firstPingMs);
        Fixture f([](PusherOptions &o, PusherTestServer &) { o.activityTimeout = 1500ms; });
        f.server.setActivityTimeoutSeconds(serverSeconds);
        QVERIFY(f.connectNow());
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(!f.server.framesFromClients("pusher:ping").isEmpty(), 4000);
        const qint64 elapsed = clock.elapsed();
        // For 1000 ms the window is 900 to 1700, for 1500 ms it is 1350 to 2200. The lower side
        // allows for the heartbeat having started just before the clock did.
        QVERIFY2(elapsed >= firstPingMs * 9 / 10 && elapsed <= firstPingMs + 700,
            qPrintable(QString::number(elapsed)));
        QTest::qWait(300);
        // Still one ping after another 300 ms: the answer must not set off the next ping at once.
        QCOMPARE(f.server.framesFromClients("pusher:ping").size(), 1);
    }

    void aWithheldPongReconnectsAndResubscribes()
    {
        Fixture f([](PusherOptions &o, PusherTestServer &) { o.pongTimeout = 400ms; });
        f.server.setActivityTimeoutSeconds(1);
        // The silence should lead to a ping after about 1 s, and 400 ms without a pong should then
        // count as a lost connection.
        f.server.setAnswerPings(false);
        QVERIFY(f.connectNow());
        const QString firstId = f.connection->socketId();
        PusherChannel *channel = f.connection->subscribe(QStringLiteral("private-phone-number.7"));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        QSignalSpy states(f.connection.get(), &PusherConnection::stateChanged);
        // The id may be empty while there is no connection, so an empty one must not pass for a
        // new one.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.connection->socketId().isEmpty() && f.connection->socketId() != firstId, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        // The test keeps using the same channel object, and the server must list the new socket
        // alone, without the lost one.
        QCOMPARE(f.server.subscribers(channel->name()), QStringList { f.connection->socketId() });
        QVERIFY(states.contains(QVariantList { QVariant::fromValue(PusherConnectionState::reconnecting) }));
    }

    void aServerThatNeverConfirmsIsRetried()
    {
        Fixture f([](PusherOptions &o, PusherTestServer &) { o.handshakeTimeout = 300ms; });
        f.server.setWithholdHandshake(true);
        QSignalSpy connectedClients(&f.server, &PusherTestServer::clientConnected);
        f.connection->connect();
        // Two connections show a retry after the 300 ms handshake limit, as the server did accept
        // the first socket.
        QTRY_VERIFY_WITH_TIMEOUT(connectedClients.size() >= 2, 5000);
        QVERIFY(f.connection->state() != PusherConnectionState::connected);
    }

    // A pusher:error frame before the close (0: none) never decides: only the close code does.
    void closeCodesDecideTheReconnect_data()
    {
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reconnects");
        // Bounds of the wait before the new connection (the pause is 100 ms, the back-off 300 ms).
        QTest::addColumn<int>("minDelayMs");
        // For codes that stay down both bounds are 0 and unused, since the test returns before it
        // looks at them.
        QTest::addColumn<int>("maxDelayMs");
        QTest::newRow("4200 after a pause") << 0 << 4200 << true << 90 << 280;
        QTest::newRow("4100 backs off") << 0 << 4100 << true << 280 << 5000;
        QTest::newRow("1002 backs off") << 0 << 1002 << true << 280 << 5000;
        QTest::newRow("4001 stays down") << 0 << 4001 << false << 0 << 0;
        QTest::newRow("error 4001, then 4200 after a pause") << 4001 << 4200 << true << 90 << 280;
        QTest::newRow("error 4001, then 4100 backs off") << 4001 << 4100 << true << 280 << 5000;
        QTest::newRow("error 4200, then 4100 backs off") << 4200 << 4100 << true << 280 << 5000;
        QTest::newRow("error 4200, then 4001 stays down") << 4200 << 4001 << false << 0 << 0;
    }
    void closeCodesDecideTheReconnect()
    {
        QFETCH(int, errorCode);
        QFETCH(int, code);
        QFETCH(bool, reconnects);
        QFETCH(int, minDelayMs);
        QFETCH(int, maxDelayMs);
        Fixture f;
        QVERIFY(f.connectNow());
        PusherChannel *channel = f.connection->subscribe(QStringLiteral("private-conversation.42"));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        const QString firstId = f.connection->socketId();
        // Created after the first connection, so it counts new ones alone.
        QSignalSpy connectedClients(&f.server, &PusherTestServer::clientConnected);
        if (errorCode != 0) {
            QSignalSpy errors(f.connection.get(), &PusherConnection::errorOccurred);
            f.server.sendRawToAll(
                QStringLiteral(R"({"event":"pusher:error","data":{"message":"Over quota","code":%1}})")
                    .arg(errorCode));
            QVERIFY(errors.wait(3000));
            QCOMPARE(errors.first().first().toString(), QStringLiteral("Over quota"));
            // The error frame is reported, but by itself it must not end the connection.
            QCOMPARE(f.connection->state(), PusherConnectionState::connected);
        }
        QElapsedTimer clock;
        clock.start();
        f.server.closeAll(code, QStringLiteral("test"));
        if (!reconnects) {
            QTRY_COMPARE_WITH_TIMEOUT(f.connection->state(), PusherConnectionState::disconnected, 3000);
            // Longer than both the 100 ms pause and the 300 ms back-off, so either kind of retry
            // would have shown by now.
            QTest::qWait(700);
            QCOMPARE(connectedClients.size(), 0);
            return;
        }
        QVERIFY(connectedClients.wait(5000));
        // The windows tell the two delays apart: a return after the pause must come by 280 ms,
        // before a 300 ms back-off could end, and a backed-off one not before 280 ms.
        QVERIFY2(clock.elapsed() >= minDelayMs && clock.elapsed() <= maxDelayMs,
            qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        QVERIFY(f.connection->socketId() != firstId);
        QCOMPARE(f.server.subscribers(channel->name()), QStringList { f.connection->socketId() });
        const auto subscribes = f.server.framesFromClients("pusher:subscribe");
        // One frame from each connection: the channel is subscribed again without the test asking
        // for it.
        QCOMPARE(subscribes.size(), 2);
        // The second signature must be made for the new socket id, not reused from the first
        // connection.
        QVERIFY(subscribes.last().text.contains(PusherTestServer::sign(
            f.server.key(), f.server.secret(), f.connection->socketId(), channel->name())));
    }

    // A server that closes every connection with one code, as one shutting down does, seen from
    // its side: a class that invites a return gets fewer and fewer attempts (the pause 200 ms or
    // the back-off 500 ms, doubled each time), 4000-4099 none. Once a connection is confirmed, the
    // next drop waits the first delay again.
    void closeCodeClassesPaceTheReconnects_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("firstDelayMs"); // 0: never reconnects
        QTest::newRow("4200") << 4200 << 200;
        QTest::newRow("4299") << 4299 << 200;
        QTest::newRow("4100") << 4100 << 500;
        QTest::newRow("4199") << 4199 << 500;
        QTest::newRow("4000") << 4000 << 0;
        QTest::newRow("4099") << 4099 << 0;
    }
    void closeCodeClassesPaceTheReconnects()
    {
        QFETCH(int, code);
        QFETCH(int, firstDelayMs);
        Fixture f([](PusherOptions &o, PusherTestServer &) {
            o.reconnectPause = 200ms;
            o.backoffInitial = 500ms;
            o.backoffMax = 1600ms;
        });
        f.server.setCloseOnOpen(code);
        f.connection->connect();
        // Ends between two attempts in both cases: the fourth falls at 1400 ms and the fifth at
        // 3000 for the pause, the third at 1500 and the fourth at 3100 (2000 capped at 1600) for
        // the back-off.
        QTest::qWait(2700);
        const QList<qint64> opened = f.server.openTimes();
        const QString seen = openedAt(opened);

        if (firstDelayMs == 0) {
            QVERIFY2(opened.size() == 1, qPrintable(seen));
            QCOMPARE(f.connection->state(), PusherConnectionState::disconnected);
            // Even with a server that would now accept, another second must bring no attempt.
            f.server.setCloseOnOpen(0);
            QTest::qWait(1000);
            QVERIFY2(f.server.openTimes().size() == 1, qPrintable(seen));
            return;
        }
        // 200 ms: at 0, 200, 600, 1400 (then 2200 capped at 1600 -> 3000); 500 ms: at 0, 500, 1500.
        QVERIFY2(opened.size() == (firstDelayMs == 200 ? 4 : 3), qPrintable(seen));
        for (qsizetype i = 1; i < opened.size(); ++i) {
            const qint64 gap = opened.at(i) - opened.at(i - 1);
            // Doubles with each gap: 200 << 0 is 200, 200 << 1 is 400 and 200 << 2 is 800.
            const qint64 expected = firstDelayMs << (i - 1);
            QVERIFY2(gap >= expected * 9 / 10 && gap <= expected + 300, qPrintable(seen));
        }

        f.server.setCloseOnOpen(0);
        // The next attempt is already waiting and now succeeds, and being confirmed is what sets
        // the delay back to the first one.
        QTRY_COMPARE_WITH_TIMEOUT(f.connection->state(), PusherConnectionState::connected, 5000);
        const qsizetype before = f.server.openTimes().size();
        QElapsedTimer clock;
        clock.start();
        f.server.closeAll(code, QStringLiteral("test"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.openTimes().size(), before + 1, 5000);
        // Without that reset the wait would have grown to the 1600 ms cap, far outside this window
        // of 180 to 500 or 450 to 800 ms.
        QVERIFY2(clock.elapsed() >= firstDelayMs * 9 / 10 && clock.elapsed() <= firstDelayMs + 300,
            qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(f.connection->state(), PusherConnectionState::connected, 5000);
    }

    // What a broken server sends is reported and skipped; the connection carries on.
    void malformedAndBinaryFramesAreReported()
    {
        Fixture f;
        QVERIFY(f.connectNow());
        PusherChannel *channel = f.connection->subscribe(QStringLiteral("private-conversation.5"));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        QSignalSpy errors(f.connection.get(), &PusherConnection::errorOccurred);
        QSignalSpy events(channel, &PusherChannel::eventReceived);
        f.server.sendRawToAll(QStringLiteral("{\"event\":"));
        // Valid JSON but an array, while a frame has to be an object.
        f.server.sendRawToAll(QStringLiteral("[1,2]"));
        f.server.sendBinaryToAll(QByteArray::fromHex("00ff01fe"));
        f.server.publish(channel->name(), "after", QJsonObject { { "n", 1 } });
        QVERIFY(events.wait(3000));
        // The event sent last has arrived, so the three broken frames before it have been handled,
        // each with one error.
        QCOMPARE(errors.size(), 3);
        QCOMPARE(f.connection->state(), PusherConnectionState::connected);
        QCOMPARE(f.server.connectionCount(), 1);
    }

    // Event data is JSON text: what it holds arrives decoded, bare values included.
    void eventDataArrivesDecoded_data()
    {
        // "text" is what the server sends as the event's data, and "data" is the value the
        // channel's signal must carry.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("object") << R"({"a":1})" << QJsonValue(QJsonObject { { "a", 1 } });
        QTest::newRow("array") << "[1,2]" << QJsonValue(QJsonArray { 1, 2 });
        QTest::newRow("number") << "42" << QJsonValue(42);
        QTest::newRow("text") << R"("hello")" << QJsonValue("hello");
        QTest::newRow("boolean") << "true" << QJsonValue(true);
        QTest::newRow("null") << "null" << QJsonValue(QJsonValue::Null);
        // A parser that puts brackets around bare values would read "[1,2]" here and could take
        // the first element; the text must arrive unchanged instead.
        QTest::newRow("two values are no JSON") << "1,2" << QJsonValue("1,2");
        QTest::newRow("not JSON") << "hello" << QJsonValue("hello");
        // In brackets this would become "[1],[2]", which is no single JSON value either, so it too
        // stays text.
        QTest::newRow("a bracket let in") << "1],[2" << QJsonValue("1],[2");
        QTest::newRow("empty") << "" << QJsonValue("");
    }
    void eventDataArrivesDecoded()
    {
        QFETCH(QString, text);
        QFETCH(QJsonValue, data);
        Fixture f;
        QVERIFY(f.connectNow());
        PusherChannel *channel = f.connection->subscribe(QStringLiteral("private-conversation.5"));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        QSignalSpy events(channel, &PusherChannel::eventReceived);
        f.server.publish(channel->name(), "e", text);
        QVERIFY(events.wait(3000));
        QCOMPARE(events.first().at(1).toJsonValue(), data);
    }

    // A message or frame over 1 MiB is a broken connection: it is dropped and made anew.
    void oversizedMessagesReconnect_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("delivered");
        // The 200 bytes leave room for the event and channel names around the text, so that the
        // whole frame stays within the limit.
        QTest::newRow("just under the limit") << 1024 * 1024 - 200 << true;
        QTest::newRow("over the limit") << 1024 * 1024 + 1 << false;
        QTest::newRow("far over the limit") << 8 * 1024 * 1024 << false;
    }
    void oversizedMessagesReconnect()
    {
        QFETCH(int, bytes);
        QFETCH(bool, delivered);
        Fixture f;
        QVERIFY(f.connectNow());
        PusherChannel *channel = f.connection->subscribe(QStringLiteral("private-conversation.5"));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        const QString firstId = f.connection->socketId();
        QSignalSpy events(channel, &PusherChannel::eventReceived);
        QSignalSpy errors(f.connection.get(), &PusherConnection::errorOccurred);
        f.server.setRecording(false);
        f.server.publish(channel->name(), "big", QString(bytes, 'x'));
        if (delivered) {
            QVERIFY(events.wait(5000));
            QCOMPARE(events.first().at(1).toJsonValue().toString().size(), bytes);
            // The same socket id shows that the large message got through without a reconnect.
            QCOMPARE(f.connection->socketId(), firstId);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.connection->socketId().isEmpty() && f.connection->socketId() != firstId, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        // The oversized text must not reach the channel, not even cut short; an error is reported
        // instead.
        QVERIFY(events.isEmpty());
        QVERIFY(!errors.isEmpty());
        // 1009 is the WebSocket code for a message that is too big, so the server learns why it
        // was left.
        QCOMPARE(f.server.closeCodes(), QList<int> { 1009 });
    }

    // Leaving on purpose is a normal close the server sees, not a dropped connection.
    void leavingSendsANormalClose_data()
    {
        QTest::addColumn<bool>("byDestructor");
        QTest::newRow("disconnect") << false;
        QTest::newRow("destroyed") << true;
    }
    void leavingSendsANormalClose()
    {
        QFETCH(bool, byDestructor);
        Fixture f;
        QVERIFY(f.connectNow());
        // Destroying the connection has to do the same as calling disconnect(): send the close
        // frame and not just drop the socket.
        if (byDestructor)
            f.connection.reset();
        else
            f.connection->disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(f.server.connectionCount(), 0, 3000);
        // 1000 is the WebSocket code for a normal closure.
        QCOMPARE(f.server.closeCodes(), QList<int> { 1000 });
    }

    // The test server relays client events as the protocol has it, to the other subscribers of
    // an authorised channel; a peer authorised with a form body, as browsers post it, joins.
    void clientEventsReachTheOtherSubscribers()
    {
        Fixture f;
        QVERIFY(f.connectNow());
        const QString name = QStringLiteral("private-conversation.5");
        PusherChannel *channel = f.connection->subscribe(name);
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);

        QWebSocket peer;
        // Attached before open(), so that the greeting, which carries the socket id, cannot be
        // missed.
        QSignalSpy peerFrames(&peer, &QWebSocket::textMessageReceived);
        peer.open(QUrl(
            QStringLiteral("ws://127.0.0.1:%1/app/%2?protocol=7").arg(f.server.port()).arg(f.server.key())));
        QVERIFY(peerFrames.wait(3000));
        const QString established = peerFrames.takeFirst().first().toString();
        // Decoded twice, because the greeting's "data" field is itself JSON written as text.
        const QJsonObject greeting = QJsonDocument::fromJson(
            QJsonDocument::fromJson(established.toUtf8()).object().value("data").toString().toUtf8())
                                         .object();
        const QString peerId = greeting.value("socket_id").toString();
        QVERIFY(!peerId.isEmpty());

        QNetworkRequest request { QUrl(f.server.authUrl()) };
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // Both values are percent-encoded, as a form body needs, so that no character in them is
        // taken for a separator.
        const QByteArray form = "socket_id=" + QUrl::toPercentEncoding(peerId)
            + "&channel_name=" + QUrl::toPercentEncoding(name);
        std::unique_ptr<QNetworkReply> reply(f.http.post(request, form));
        // No event loop runs between the post and this line, so the finished signal cannot have
        // gone by already.
        QSignalSpy answered(reply.get(), &QNetworkReply::finished);
        QVERIFY(answered.wait(3000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QString auth = QJsonDocument::fromJson(reply->readAll()).object().value("auth").toString();
        // The form body must give the same signature as the socket id and channel name signed
        // directly.
        QCOMPARE(auth, PusherTestServer::sign(f.server.key(), f.server.secret(), peerId, name));

        const QJsonObject subscribe { { "event", "pusher:subscribe" },
            { "data", QJsonObject { { "channel", name }, { "auth", auth } } } };
        peer.sendTextMessage(QString::fromUtf8(QJsonDocument(subscribe).toJson(QJsonDocument::Compact)));
        // Waits for both subscribers, the client and the peer; an event sent sooner might be
        // refused, as the peer would not be on the channel yet.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.subscribers(name).size(), 2, 3000);

        QSignalSpy events(channel, &PusherChannel::eventReceived);
        // Clears what the peer has received so far, so that the later isEmpty() check is about its
        // own event coming back.
        peerFrames.clear();
        peer.sendTextMessage(
            QStringLiteral(R"({"event":"client-typing","channel":"%1","data":{"typing":true}})").arg(name));
        QVERIFY(events.wait(3000));
        QCOMPARE(events.first().at(0).toString(), QStringLiteral("client-typing"));
        QCOMPARE(events.first().at(1).toJsonValue(), QJsonValue(QJsonObject { { "typing", true } }));
        QTest::qWait(200);
        QVERIFY(peerFrames.isEmpty()); // not back to its sender

        // Nowhere else: on a channel the sender is not on, it is refused.
        peer.sendTextMessage(
            QStringLiteral(R"({"event":"client-typing","channel":"private-other","data":{}})"));
        QVERIFY(peerFrames.wait(3000));
        QVERIFY(peerFrames.first().first().toString().contains("pusher:error"));
        // Still the one event from before: the refused one did not reach the client.
        QCOMPARE(events.size(), 1);
    }

    void disconnectStopsEverything()
    {
        Fixture f;
        QVERIFY(f.connectNow());
        f.connection->disconnect();
        // The state changes within the call, without waiting for the server to see the close.
        QCOMPARE(f.connection->state(), PusherConnectionState::disconnected);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.connectionCount(), 0, 3000);
        // Outlasts the 100 ms pause and the 300 ms back-off, so a reconnect left running would
        // show in the count.
        QTest::qWait(500);
        QCOMPARE(f.server.connectionCount(), 0);
    }
};

// Runs the tests with an event loop but without a GUI application, which sockets and timers do not
// need.
QTEST_GUILESS_MAIN(TestPusherClient)
#include "test_pusher_client.moc"
