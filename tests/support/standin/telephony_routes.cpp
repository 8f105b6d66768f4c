// The telephony configuration: each demo user has one of the test Kamailio's accounts.
#include "standin.h"
#include "telephony_data.h"

#include "olvex/test/kamailio_server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace olvex::standin {

// The environment is read when the object is made, so a later change of the variables does not
// reach it. The user name and credential start empty, which keeps them out of the answer.
TelephonyData::TelephonyData()
    : webSocketUrl(qEnvironmentVariable("OLVEX_STANDIN_SIP_URL", QStringLiteral("ws://127.0.0.1:5066")))
    , iceUrls { qEnvironmentVariable("OLVEX_STANDIN_ICE_URL", QStringLiteral("stun:127.0.0.1:3478")) }
{
}

static StandinRoutes telephonyRoutes([](Standin &s) {
    s.userRoute(
        "GET", "/api/v1/mobile/telephony/config", [](Standin &standin, const Request &, DemoUser &user) {
            const auto &accounts = test::KamailioServer::users();
            // User ids count from 1 and the list from 0, so user 1 gets the first account. The
            // remainder wraps around: with three accounts, user 4 would share the first one again.
            const test::KamailioUser &account = accounts[int((user.id - 1) % accounts.size())];
            const TelephonyData &t = standin.data<TelephonyData>();
            QJsonObject ice { { "urls", QJsonArray::fromStringList(t.iceUrls) } };
            // An empty user name or credential is left out of the JSON altogether and not sent as
            // an empty string, since a plain STUN server needs neither.
            if (!t.iceUsername.isEmpty())
                ice.insert("username", t.iceUsername);
            if (!t.iceCredential.isEmpty())
                ice.insert("credential", t.iceCredential);
            return Reply::json(QJsonObject {
                { "message", "Telephony configuration retrieved." },
                { "sip_config",
                    QJsonObject {
                        { "sip",
                            QJsonObject { { "username", account.name }, { "password", account.password },
                                { "domain", test::KamailioServer::domain }, { "server", "127.0.0.1" },
                                { "port", 5060 }, { "transport", "ws" } } },
                        { "websocket", QJsonObject { { "url", t.webSocketUrl } } },
                        { "ice", QJsonObject { { "servers", QJsonArray { ice } } } },
                        { "media", QJsonObject { { "codecs", QJsonArray { "opus" } } } },
                    } },
            });
        });
});

} // namespace olvex::standin
