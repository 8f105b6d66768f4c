#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace olvex {

// Where the real-time server is and how channels are authorised, as the REST API gives it.
struct BroadcastConfig {
    QString key;
    QString host;
    int port = 8080;
    QString scheme = QStringLiteral("ws");
    QString authEndpoint;
    bool useTLS = false;

    // Throws json::JsonError without "key" or "host".
    static BroadcastConfig fromJson(const QJsonObject &json);
    QString toString() const;
    bool operator==(const BroadcastConfig &) const = default;

    // The development tunnel whose plain-http addresses are always switched to https.
    static constexpr const char *tunnelHostMarker = ".tunnel.";

    struct AuthTarget {
        QString path; // relative to the API base, for the REST client
        QString url; // as logged
        std::optional<QString> warning;
    };
    // The authorisation endpoint, only ever on the API's own origin: the token goes nowhere else.
    AuthTarget authTarget(const QString &apiBaseUrl) const;
};

} // namespace olvex
