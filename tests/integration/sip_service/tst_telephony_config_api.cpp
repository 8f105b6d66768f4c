// The telephony configuration from the stand-in, and the engine registering with what it says.
#include "data_fixture.h"

#include "features/sip/data/sip_service.h"
#include "features/webrtc_config/data/webrtc_api.h"
#include "olvex/test/kamailio_server.h"
#include "telephony_data.h"

#include "core/error/app_exception.h"
#include "core/network/api_endpoints.h"

#include <olvex/test/settle.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace olvex;
using olvex::test::KamailioServer;
using olvex::testing::DataFixture;

// Each test builds its own DataFixture, signs in and reads the repository from that fixture's
// container, so no state passes from one test to the next. The first carries a fetched
// configuration on into a live registration, the second feeds the repository a malformed answer.
class TestTelephonyConfigApi : public QObject {
    Q_OBJECT
private slots:
    void configurationRegistersTheUser()
    {
        KamailioServer kamailio;
        QVERIFY2(kamailio.start(), qPrintable(kamailio.errorString()));
        DataFixture f;
        // Set before the fetch, since the port belongs to this run's server; the comparison of
        // websocket.url below relies on it.
        f.server.data<standin::TelephonyData>().webSocketUrl = kamailio.webSocketUrl().toString();
        f.signIn(2);
        auto &repository = f.container.read(webrtcRepositoryProvider);
        const auto config = olvex::testing::await(repository.fetchTelephonyConfig());
        QCOMPARE(config.sipConfig.sip.username, QStringLiteral("bob"));
        QCOMPARE(config.sipConfig.websocket.url, kamailio.webSocketUrl().toString());
        // The text form may end up in output, so it must not carry the password.
        QVERIFY(!config.toString().contains(config.sipConfig.sip.password));

        SipServiceOptions options;
        options.defaultStunHost = QStringLiteral("127.0.0.1");
        SipService service(nullptr, options);
        // The task is kept but not awaited: QTRY_COMPARE runs the event loop and polls the status,
        // for up to 5 seconds.
        auto start = service.initialize(
            config.sipConfig.ice.servers, config.sipConfig.sip, config.sipConfig.websocket.url);
        QTRY_COMPARE_WITH_TIMEOUT(service.status(), SipConnectionStatus::Registered, 5000);
        auto stop = service.disconnect();
    }

    void wrongTypeFailsAsUnknown()
    {
        DataFixture f;
        f.signIn();
        // The port is the JSON string "5060" instead of a number.
        f.answer("GET", ApiEndpoints::telephonyConfig,
            QJsonDocument(QJsonObject { { "message", "ok" },
                              { "sip_config",
                                  QJsonObject { { "sip",
                                                    QJsonObject { { "username", "u" }, { "password", "p" },
                                                        { "domain", "d" }, { "port", "5060" } } },
                                      { "websocket", QJsonObject { { "url", "ws://127.0.0.1:9" } } },
                                      { "ice", QJsonObject { { "servers", QJsonArray() } } } } } })
                .toJson());
        const auto outcome
            = olvex::testing::settle(f.container.read(webrtcRepositoryProvider).fetchTelephonyConfig());
        // settle() hands back the failure as an exception pointer, so it is rethrown to look at
        // its type. Any type other than NetworkException leaves the try block uncaught and does
        // not pass.
        QVERIFY(outcome.failure);
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const NetworkException &e) {
            QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("UNKNOWN")));
        }
    }
};

QTEST_GUILESS_MAIN(TestTelephonyConfigApi)
#include "tst_telephony_config_api.moc"
