/*
 * Value types for the telephony configuration, nested as in its JSON: a response holds a message
 * and a SipConfigData, which groups the SIP, websocket, ICE and optional media settings. Each type
 * parses itself with fromJson, writes itself with toJson and compares member by member. An
 * optional member records that the value was absent, so equality and hashing can tell that from an
 * empty one.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The telephony configuration the server hands out after sign-in. Secrets (the SIP password,
// ICE credentials) live only in memory: the text forms below redact them.
namespace olvex {

struct SipSettings {
    QString username;
    QString password;
    QString domain;
    // Stays empty when none is given; no default is filled in, unlike port and transport.
    std::optional<QString> server;
    // This default serves objects built without fromJson, which sets its own fallback of the same
    // value.
    qint64 port = 5060;
    QString transport = QStringLiteral("udp");

    static SipSettings fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    // Compares every member, the password included, so a changed password makes the settings
    // unequal.
    bool operator==(const SipSettings &) const = default;
};

struct WebsocketSettings {
    QString url;

    static WebsocketSettings fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const WebsocketSettings &) const = default;
};

struct IceServerEntry {
    // Filled from either a single JSON string or an array, and always written back as an array.
    QStringList urls;
    std::optional<QString> username;
    std::optional<QString> credential;

    static IceServerEntry fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const IceServerEntry &) const = default;
};

struct IceSettings {
    // Order counts: the same servers in another order compare unequal.
    QList<IceServerEntry> servers;

    static IceSettings fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const IceSettings &) const = default;
};

struct MediaSettings {
    QStringList codecs;

    static MediaSettings fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const MediaSettings &) const = default;
};

struct SipConfigData {
    SipSettings sip;
    WebsocketSettings websocket;
    IceSettings ice;
    // The one section that may be missing; sip, websocket and ice are required when parsing.
    std::optional<MediaSettings> media;

    static SipConfigData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SipConfigData &) const = default;
};

struct TelephonyConfigResponse {
    QString message;
    SipConfigData sipConfig;

    static TelephonyConfigResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const TelephonyConfigResponse &) const = default;
};

// These overloads sit in the namespace of their types so that argument-dependent lookup finds them
// from QHash, qHashMulti and qHashRange.
size_t qHash(const SipSettings &v, size_t seed = 0);
size_t qHash(const WebsocketSettings &v, size_t seed = 0);
size_t qHash(const IceServerEntry &v, size_t seed = 0);
size_t qHash(const IceSettings &v, size_t seed = 0);
size_t qHash(const MediaSettings &v, size_t seed = 0);
size_t qHash(const SipConfigData &v, size_t seed = 0);
size_t qHash(const TelephonyConfigResponse &v, size_t seed = 0);

} // namespace olvex
