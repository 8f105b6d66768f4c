#include <olvex/test/pusher_test_server.h>
#include <qt_pusher_channels.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroNetworkReply>

using namespace olvex;
using namespace olvex::platform;
using olvex::plugins::QtPusherConnection;
using olvex::testing::PusherTestServer;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(olvex::platform::PusherConnectionState)

namespace {

// Asks the test server's HTTP responder, as the application asks its REST service.
QCoro::Task<QString> authorizeOverHttp(QNetworkAccessManager *http, QString url, QString channel, QString socketId)
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body { { "socket_id", socketId }, { "channel_name", channel } };
    std::unique_ptr<QNetworkReply> reply(co_await http->post(request, QJsonDocument(body).toJson()));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw std::runtime_error(QStringLiteral("Authentication failed with status %1").arg(status).toStdString());
    co_return QJsonDocument::fromJson(reply->readAll()).object().value("auth").toString();
}

struct Fixture {
    PusherTestServer server;
    QNetworkAccessManager http;
    std::unique_ptr<QtPusherConnection> connection;

    explicit Fixture(std::function<void(PusherOptions &, PusherTestServer &)> tune = {})
    {
        if (!server.start())
            qFatal("pusher test server did not start");
        PusherOptions options;
        options.key = server.key();
        options.host = QStringLiteral("127.0.0.1");
        options.port = server.port();
        options.useTLS = false;
        options.backoffInitial = 300ms;
        options.backoffMax = 2s;
        options.handshakeTimeout = 3s;
        const QString url = server.authUrl();
        options.authorize = [this, url](QString channel, QString socketId) {
            return authorizeOverHttp(&http, url, channel, socketId);
        };
        if (tune)
            tune(options, server);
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
    void initTestCase() { qRegisterMetaType<PusherConnectionState>(); }

    void handshakeGivesTheServersSocketId()
    {
        Fixture f;
        QSignalSpy connected(f.connection.get(), &PusherConnection::connected);
        QVERIFY(f.connectNow());
        QCOMPARE(connected.size(), 1);
        QCOMPARE(f.server.socketIds(), QStringList { f.connection->socketId() });
        QCOMPARE(f.connection->url().query(), QStringLiteral("protocol=7&client=olvex-desktop&version=1.0&flash=false"));
    }

    void aWrongKeyIsRefusedAndNotRetried()
    {
        Fixture f([](PusherOptions &o, PusherTestServer &) { o.key = QStringLiteral("someone-else"); });
        QSignalSpy errors(f.connection.get(), &PusherConnection::errorOccurred);
        f.connection->connect();
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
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
        QSignalSpy succeeded(channel, &PusherChannel::subscriptionSucceeded);
        QSignalSpy events(channel, &PusherChannel::eventReceived);
        QVERIFY(succeeded.wait(5000));
        QVERIFY(channel->isSubscribed());
        const auto subscribeFrames = f.server.framesFromClients("pusher:subscribe");
        QCOMPARE(subscribeFrames.size(), 1);
        QVERIFY(subscribeFrames.first().text.contains(
            PusherTestServer::sign(f.server.key(), f.server.secret(), f.connection->socketId(), channel->name())));

        // Object data arrives decoded; text that is not JSON and "" arrive as they were sent.
        f.server.publish(channel->name(), "message.received", QJsonObject { { "message", QJsonObject { { "id", 1 } } } });
        f.server.publish(channel->name(), "junk", QStringLiteral("{not json"));
        f.server.publish(channel->name(), "empty", QStringLiteral(""));
        f.server.sendRawToAll(QStringLiteral("this is no frame"));
        f.server.publish(QStringLiteral("private-other"), "message.received", QJsonObject {});
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 5000);
        QCOMPARE(events.at(0).at(1).toJsonValue().toObject().value("message").toObject().value("id").toInt(), 1);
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
            if (!refusedByAuthEndpoint) {
                o.authorize = [&server](QString channel, QString socketId) -> QCoro::Task<QString> {
                    co_return PusherTestServer::sign(server.key(), server.secret(), socketId, channel);
                };
            }
        });
        QVERIFY(f.connectNow());
        const QString name = QStringLiteral("private-user.9.calls");
        f.server.refuseChannel(name);
        PusherChannel *channel = f.connection->subscribe(name);
        QSignalSpy failed(channel, &PusherChannel::subscriptionFailed);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().first().toString(), refusedByAuthEndpoint
                ? QStringLiteral("Authentication failed with status 403")
                : QStringLiteral("Subscription refused"));
        QVERIFY(!channel->isSubscribed());
        QCOMPARE(f.server.framesFromClients("pusher:subscribe").size(), refusedByAuthEndpoint ? 0 : 1);
        QCOMPARE(f.connection->state(), PusherConnectionState::connected);
    }

    void subscribingWhileDisconnectedFails()
    {
        Fixture f;
        QVERIFY_THROWS_EXCEPTION(PluginError, f.connection->subscribe(QStringLiteral("private-x")));
    }

    void heartbeatPingsAfterSilenceAndAnswersServerPings()
    {
        Fixture f;
        f.server.setActivityTimeoutSeconds(1);
        QVERIFY(f.connectNow());
        QTRY_COMPARE_WITH_TIMEOUT(f.server.framesFromClients("pusher:ping").size(), 1, 3000);
        QTest::qWait(300);
        QCOMPARE(f.connection->state(), PusherConnectionState::connected); // the pong came
        f.server.pingAll();
        QTRY_COMPARE_WITH_TIMEOUT(f.server.framesFromClients("pusher:pong").size(), 1, 3000);
    }

    void aWithheldPongReconnectsAndResubscribes()
    {
        Fixture f([](PusherOptions &o, PusherTestServer &) { o.pongTimeout = 400ms; });
        f.server.setActivityTimeoutSeconds(1);
        f.server.setAnswerPings(false);
        QVERIFY(f.connectNow());
        const QString firstId = f.connection->socketId();
        PusherChannel *channel = f.connection->subscribe(QStringLiteral("private-phone-number.7"));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        QSignalSpy states(f.connection.get(), &PusherConnection::stateChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!f.connection->socketId().isEmpty() && f.connection->socketId() != firstId, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        QCOMPARE(f.server.subscribers(channel->name()), QStringList { f.connection->socketId() });
        QVERIFY(states.contains(QVariantList { QVariant::fromValue(PusherConnectionState::reconnecting) }));
    }

    void aServerThatNeverConfirmsIsRetried()
    {
        Fixture f([](PusherOptions &o, PusherTestServer &) { o.handshakeTimeout = 300ms; });
        f.server.setWithholdHandshake(true);
        QSignalSpy connectedClients(&f.server, &PusherTestServer::clientConnected);
        f.connection->connect();
        QTRY_VERIFY_WITH_TIMEOUT(connectedClients.size() >= 2, 5000);
        QVERIFY(f.connection->state() != PusherConnectionState::connected);
    }

    void closeCodesDecideTheReconnect_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reconnects");
        QTest::addColumn<int>("minDelayMs"); // lower bound of the wait before the new connection
        QTest::newRow("4200 at once") << 4200 << true << 0;
        QTest::newRow("4100 backs off") << 4100 << true << 250;
        QTest::newRow("1002 backs off") << 1002 << true << 250;
        QTest::newRow("4001 stays down") << 4001 << false << 0;
    }
    void closeCodesDecideTheReconnect()
    {
        QFETCH(int, code);
        QFETCH(bool, reconnects);
        QFETCH(int, minDelayMs);
        Fixture f;
        QVERIFY(f.connectNow());
        PusherChannel *channel = f.connection->subscribe(QStringLiteral("private-conversation.42"));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        const QString firstId = f.connection->socketId();
        QSignalSpy connectedClients(&f.server, &PusherTestServer::clientConnected);
        QElapsedTimer clock;
        clock.start();
        f.server.closeAll(code, QStringLiteral("test"));
        if (!reconnects) {
            QTRY_COMPARE_WITH_TIMEOUT(f.connection->state(), PusherConnectionState::disconnected, 3000);
            QTest::qWait(700);
            QCOMPARE(connectedClients.size(), 0);
            return;
        }
        QVERIFY(connectedClients.wait(5000));
        QVERIFY2(clock.elapsed() >= minDelayMs, qPrintable(QString::number(clock.elapsed())));
        if (minDelayMs == 0)
            QVERIFY2(clock.elapsed() < 250, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(channel->isSubscribed(), 3000);
        QVERIFY(f.connection->socketId() != firstId);
        QCOMPARE(f.server.subscribers(channel->name()), QStringList { f.connection->socketId() });
        const auto subscribes = f.server.framesFromClients("pusher:subscribe");
        QCOMPARE(subscribes.size(), 2);
        QVERIFY(subscribes.last().text.contains(
            PusherTestServer::sign(f.server.key(), f.server.secret(), f.connection->socketId(), channel->name())));
    }

    void disconnectStopsEverything()
    {
        Fixture f;
        QVERIFY(f.connectNow());
        f.connection->disconnect();
        QCOMPARE(f.connection->state(), PusherConnectionState::disconnected);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.connectionCount(), 0, 3000);
        QTest::qWait(500);
        QCOMPARE(f.server.connectionCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPusherClient)
#include "test_pusher_client.moc"
