#include "broadcast_config.h"

#include "core/json/json_reader.h"
#include "core/network/api_endpoints.h"

#include <QUrl>

#include <cmath>

namespace olvex {

BroadcastConfig BroadcastConfig::fromJson(const QJsonObject &json)
{
    BroadcastConfig c;
    c.key = json::requireString(json, QStringLiteral("key"));
    c.host = json::requireString(json, QStringLiteral("host"));
    const QJsonValue port = json.value(QLatin1String("port"));
    const double number = port.toDouble();
    bool ok = false;
    int parsed = 0;
    // Range first: a huge number does not survive the conversion to an integer.
    if (port.isDouble() && number >= 1 && number <= 65535 && number == std::trunc(number)) {
        parsed = int(number);
        ok = true;
    } else if (port.isString()) {
        parsed = port.toString().toInt(&ok);
    }
    // Out of range, the address could never be reached: as good as no port.
    c.port = ok && parsed >= 1 && parsed <= 65535 ? parsed : 8080;
    c.scheme = json::optionalString(json, QStringLiteral("scheme")).value_or(QStringLiteral("ws"));
    c.authEndpoint = json::optionalString(json, QStringLiteral("auth_endpoint")).value_or(QString());
    c.useTLS = json.value(QLatin1String("encrypted")) == QJsonValue(true)
        || c.scheme == QLatin1String("https") || c.scheme == QLatin1String("wss");
    return c;
}

QString BroadcastConfig::toString() const
{
    return QStringLiteral(
        "BroadcastConfig(key: %1, host: %2, port: %3, scheme: %4, authEndpoint: %5, useTLS: %6)")
        .arg(key, host, QString::number(port), scheme, authEndpoint,
            useTLS ? QStringLiteral("true") : QStringLiteral("false"));
}

BroadcastConfig::AuthTarget BroadcastConfig::authTarget(const QString &apiBaseUrl) const
{
    QString base = apiBaseUrl;
    while (base.endsWith('/'))
        base.chop(1);
    const AuthTarget fallback { ApiEndpoints::broadcastingAuth, base + ApiEndpoints::broadcastingAuth,
        std::nullopt };
    if (authEndpoint.isEmpty()) {
        AuthTarget t = fallback;
        t.warning = QStringLiteral("No auth endpoint configured; using %1").arg(t.url);
        return t;
    }
    if (authEndpoint.startsWith('/'))
        return { authEndpoint, base + authEndpoint, std::nullopt };

    QString endpoint = authEndpoint;
    std::optional<QString> note;
    if (endpoint.startsWith(QLatin1String("http://"))
        && (endpoint.contains(QLatin1String(tunnelHostMarker))
            || base.startsWith(QLatin1String("https://")))) {
        endpoint.replace(0, 7, QStringLiteral("https://"));
        note = QStringLiteral("Auth endpoint switched to https: %1").arg(endpoint);
    }
    // The same origin and below the API base, so the REST client can carry it.
    const QUrl url(endpoint);
    const QUrl api(base);
    const bool sameOrigin = url.isValid() && url.scheme() == api.scheme() && url.host() == api.host()
        && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
            == api.port(api.scheme() == QLatin1String("https") ? 443 : 80);
    if (!sameOrigin || !endpoint.startsWith(base + '/')) {
        AuthTarget t = fallback;
        t.warning = QStringLiteral("Auth endpoint %1 is not on the API's origin; using %2")
                        .arg(authEndpoint, t.url);
        return t;
    }
    return { endpoint.mid(base.size()), endpoint, note };
}

} // namespace olvex
