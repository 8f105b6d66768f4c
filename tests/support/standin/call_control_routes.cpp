// Call control: the server's identifier of the user's active call, and the answered and
// quality reports of a call, checked for the members the service requires.
#include "standin.h"

#include <QJsonObject>

namespace olvex::standin {

namespace {

// As if the telephone system always saw one call in progress for the user.
QString activeCallUuid(qint64 userId)
{
    return QStringLiteral("5d0c7a4e-2f1b-4c8e-9a37-%1").arg(userId, 12, 10, QLatin1Char('0'));
}

bool isNumber(const QJsonObject &body, const char *key)
{
    return body.value(QLatin1String(key)).isDouble();
}

} // namespace

static StandinRoutes callControlRoutes([](Standin &s) {
    s.userRoute("GET", "/api/v1/mobile/calls/active-call", [](Standin &, const Request &, DemoUser &user) {
        return Reply::json(QJsonObject { { "uuid", activeCallUuid(user.id) } });
    });
    s.userRoute("POST", "/api/v1/mobile/calls/{uuid}/answered", [](Standin &, const Request &r, DemoUser &) {
        if (!r.json().value("device_id").isString())
            return Reply::validation("device_id", "The device id field is required.");
        return Reply::json(QJsonObject { { "message", "Call answered." } });
    });
    s.userRoute("POST", "/api/v1/mobile/calls/{uuid}/quality", [](Standin &, const Request &r, DemoUser &) {
        const QJsonObject body = r.json();
        for (const char *key : { "mos_score", "jitter_ms", "packet_loss_percent", "latency_ms",
                 "packets_sent", "packets_received", "packets_lost", "bytes_received" }) {
            if (!isNumber(body, key))
                return Reply::validation(
                    QString::fromLatin1(key), QStringLiteral("The %1 field must be a number.").arg(key));
        }
        if (body.contains("codec") && !body.value("codec").isString())
            return Reply::validation("codec", "The codec field must be a string.");
        return Reply::json(QJsonObject { { "message", "Quality recorded." } });
    });
});

} // namespace olvex::standin
