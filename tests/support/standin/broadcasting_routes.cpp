// Real-time channel: the broadcasting configuration and the private-channel authorisation,
// signed with the same key and secret as the test's real-time server.
#include "broadcasting.h"

#include <QMessageAuthenticationCode>

namespace olvex::standin {

// Tells the application where the test's real-time server is and decides which private channels a
// user may join. The config route, the auth route and broadcast() read the same Broadcasting
// object kept by the Standin, so a test that fills it in changes the answers of both routes and
// where events go. The auth route takes a socket id and a channel name, asks mayListen about the
// channel, and signs the pair when the user may listen.
Broadcasting &broadcasting(Standin &standin)
{
    return standin.data<Broadcasting>();
}

void broadcast(Standin &standin, const QString &channel, const QString &event, const QJsonObject &data)
{
    if (const auto &publish = broadcasting(standin).publish)
        publish(channel, event, data);
}

namespace {

bool mayListen(Standin &s, const DemoUser &user, const QString &channel)
{
    // Taken from the profile, so users with the same tenant_id share one calls channel, while the
    // user channel below admits just the user whose id it names.
    const QString tenant = QString::number(user.profile.value("tenant_id").toInteger());
    if (channel == QStringLiteral("private-user.%1.calls").arg(user.id))
        return true;
    if (channel == QStringLiteral("private-tenant.%1.calls").arg(tenant))
        return true;
    return ownsMessagingChannel(s, user, channel);
}

} // namespace

static StandinRoutes broadcastingRoutes([](Standin &standin) {
    standin.userRoute(
        "GET", "/api/v1/mobile/broadcasting/config", [](Standin &s, const Request &, DemoUser &) {
            const Broadcasting &b = broadcasting(s);
            return Reply::json(QJsonObject { { "data",
                QJsonObject { { "key", b.key }, { "host", b.host }, { "port", b.port },
                    { "scheme", b.scheme }, { "encrypted", b.scheme == QLatin1String("wss") },
                    { "auth_endpoint",
                        b.authEndpoint.isEmpty() ? s.baseUrl() + "/api/v1/mobile/broadcasting/auth"
                                                 : b.authEndpoint } } } });
        });

    standin.userRoute(
        "POST", "/api/v1/mobile/broadcasting/auth", [](Standin &s, const Request &r, DemoUser &user) {
            const QJsonObject body = r.json();
            const QString socketId = body.value("socket_id").toString();
            const QString channel = body.value("channel_name").toString();
            if (socketId.isEmpty())
                return Reply::validation("socket_id", "The socket id field is required.");
            if (channel.isEmpty())
                return Reply::validation("channel_name", "The channel name field is required.");
            if (!mayListen(s, user, channel))
                return Reply::error(403, "This action is unauthorized.");
            const Broadcasting &b = broadcasting(s);
            // The MAC covers socket id and channel together, as in "1.2:private-user.1.calls", so
            // an answer for one socket or channel does not verify for another. The secret itself
            // stays out of the reply.
            const QByteArray mac = QMessageAuthenticationCode::hash(
                (socketId + ':' + channel).toUtf8(), b.secret.toUtf8(), QCryptographicHash::Sha256);
            return Reply::json(QJsonObject { { "auth", b.key + ':' + QString::fromLatin1(mac.toHex()) } });
        });
});

} // namespace olvex::standin
