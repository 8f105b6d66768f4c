/*
 * Converts the telephony configuration between JSON and nested value types, and gives each a text
 * form and a hash. Parsing runs from TelephonyConfigResponse down: each fromJson takes its own
 * fields and hands child objects to the child type, and toJson and toString follow the same
 * nesting. The JSON form carries the real password and credentials, whereas the text form masks
 * them. The hashes cover the same fields that equality compares.
 */
#include "telephony_config.h"

#include "core/json/json_reader.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace olvex {

namespace {

constexpr auto redacted = "***";

QString optionalText(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("null");
}
// An absent secret reads "null" and a present one is masked, so a log still shows whether it was
// supplied.
QString secretText(const std::optional<QString> &v)
{
    return v ? QString::fromLatin1(redacted) : QStringLiteral("null");
}

// A single string is a list of one; an array is a list of strings; anything else is empty.
QStringList readUrls(const QJsonValue &value)
{
    // A missing key arrives as an undefined value, which is neither string nor array, and so ends
    // as an empty list.
    if (value.isString())
        return { value.toString() };
    if (!value.isArray())
        return {};
    QStringList urls;
    for (const QJsonValue &v : value.toArray()) {
        // A wrong item is reported instead of skipped, unlike a value of the wrong type in place
        // of the whole list.
        if (!v.isString())
            json::fail(QStringLiteral("'urls' must hold strings"));
        urls.append(v.toString());
    }
    return urls;
}

// Relies on each item's own toString(), so any masking done there holds inside the list too.
template <class T> QString listText(const QList<T> &items)
{
    QStringList parts;
    for (const T &item : items)
        parts.append(item.toString());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

SipSettings SipSettings::fromJson(const QJsonObject &json)
{
    SipSettings s;
    s.username = json::requireString(json, QStringLiteral("username"));
    s.password = json::requireString(json, QStringLiteral("password"));
    s.domain = json::requireString(json, QStringLiteral("domain"));
    s.server = json::optionalString(json, QStringLiteral("server"));
    // Repeats the member's default, as does transport below; change both places together.
    s.port = json::optionalInt(json, QStringLiteral("port")).value_or(5060);
    s.transport = json::optionalString(json, QStringLiteral("transport")).value_or(QStringLiteral("udp"));
    return s;
}

QJsonObject SipSettings::toJson() const
{
    // Includes the password in clear, so this form is not a substitute for toString() in logs.
    // Defaults are written out: settings parsed without a port give 5060 here.
    return { { "username", username }, { "password", password }, { "domain", domain },
        { "server", json::toJson(server) }, { "port", port }, { "transport", transport } };
}

QString SipSettings::toString() const
{
    // One arg() call with all the values replaces the markers in a single pass, so a username
    // containing "%2" is not expanded again. That overload takes only strings, hence
    // QString::number for the port.
    return QStringLiteral(
        "SipSettings(username: %1, password: %2, domain: %3, server: %4, port: %5, transport: %6)")
        .arg(username, QString::fromLatin1(redacted), domain, optionalText(server), QString::number(port),
            transport);
}

WebsocketSettings WebsocketSettings::fromJson(const QJsonObject &json)
{
    return { json::requireString(json, QStringLiteral("url")) };
}

QJsonObject WebsocketSettings::toJson() const
{
    return { { "url", url } };
}

QString WebsocketSettings::toString() const
{
    return QStringLiteral("WebsocketSettings(url: %1)").arg(url);
}

IceServerEntry IceServerEntry::fromJson(const QJsonObject &json)
{
    // Filled by position, so the order must match the members urls, username, credential. The last
    // two share a type, and swapping them would still compile.
    return { readUrls(json.value(QStringLiteral("urls"))),
        json::optionalString(json, QStringLiteral("username")),
        json::optionalString(json, QStringLiteral("credential")) };
}

QJsonObject IceServerEntry::toJson() const
{
    return { { "urls", QJsonArray::fromStringList(urls) }, { "username", json::toJson(username) },
        { "credential", json::toJson(credential) } };
}

QString IceServerEntry::toString() const
{
    // The username is shown; only the credential is masked.
    return QStringLiteral("IceServerEntry(urls: [%1], username: %2, credential: %3)")
        .arg(urls.join(QStringLiteral(", ")), optionalText(username), secretText(credential));
}

IceSettings IceSettings::fromJson(const QJsonObject &json)
{
    // The "servers[]" label names the element, not the list, when an entry is not an object.
    return { json::requireList(json, QStringLiteral("servers"), [](const QJsonValue &v) {
        return IceServerEntry::fromJson(json::asObject(v, QStringLiteral("servers[]")));
    }) };
}

QJsonObject IceSettings::toJson() const
{
    QJsonArray list;
    for (const auto &s : servers)
        list.append(s.toJson());
    return { { "servers", list } };
}

QString IceSettings::toString() const
{
    return QStringLiteral("IceSettings(servers: %1)").arg(listText(servers));
}

MediaSettings MediaSettings::fromJson(const QJsonObject &json)
{
    QStringList codecs;
    for (const QString &c : json::optionalList(json, QStringLiteral("codecs"), [](const QJsonValue &v) {
             // One item that is not a string is reported through json::fail instead of being left
             // out.
             if (!v.isString())
                 json::fail(QStringLiteral("'codecs' must hold strings"));
             return v.toString();
         }))
        codecs.append(c);
    return { codecs };
}

QJsonObject MediaSettings::toJson() const
{
    return { { "codecs", QJsonArray::fromStringList(codecs) } };
}

QString MediaSettings::toString() const
{
    return QStringLiteral("MediaSettings(codecs: [%1])").arg(codecs.join(QStringLiteral(", ")));
}

SipConfigData SipConfigData::fromJson(const QJsonObject &json)
{
    SipConfigData d;
    d.sip = SipSettings::fromJson(json::requireObject(json, QStringLiteral("sip")));
    d.websocket = WebsocketSettings::fromJson(json::requireObject(json, QStringLiteral("websocket")));
    d.ice = IceSettings::fromJson(json::requireObject(json, QStringLiteral("ice")));
    // Without a media object the member stays empty, which is distinct from media with no codecs.
    if (auto media = json::optionalObject(json, QStringLiteral("media")))
        d.media = MediaSettings::fromJson(*media);
    return d;
}

QJsonObject SipConfigData::toJson() const
{
    // Both branches need the same type, hence the explicit QJsonValue. The default one is null, so
    // the "media" key is written even when there are no media settings.
    return { { "sip", sip.toJson() }, { "websocket", websocket.toJson() }, { "ice", ice.toJson() },
        { "media", media ? QJsonValue(media->toJson()) : QJsonValue() } };
}

QString SipConfigData::toString() const
{
    // Built from the children's text forms, so the masking in sip and ice carries up to here and
    // to the response.
    return QStringLiteral("SipConfigData(sip: %1, websocket: %2, ice: %3, media: %4)")
        .arg(sip.toString(), websocket.toString(), ice.toString(),
            media ? media->toString() : QStringLiteral("null"));
}

TelephonyConfigResponse TelephonyConfigResponse::fromJson(const QJsonObject &json)
{
    // The JSON key is "sip_config", although the member and the text form use sipConfig.
    return { json::requireString(json, QStringLiteral("message")),
        SipConfigData::fromJson(json::requireObject(json, QStringLiteral("sip_config"))) };
}

QJsonObject TelephonyConfigResponse::toJson() const
{
    return { { "message", message }, { "sip_config", sipConfig.toJson() } };
}

QString TelephonyConfigResponse::toString() const
{
    return QStringLiteral("TelephonyConfigResponse(message: %1, sipConfig: %2)")
        .arg(message, sipConfig.toString());
}

// Equal values must hash alike, so a field added to the struct has to be considered here too.
// Hashing has_value() beside the value keeps an absent server apart from a present but empty one.
size_t qHash(const SipSettings &v, size_t seed)
{
    return qHashMulti(seed, v.username, v.password, v.domain, v.server.value_or(QString()),
        v.server.has_value(), v.port, v.transport);
}
size_t qHash(const WebsocketSettings &v, size_t seed)
{
    return qHash(v.url, seed);
}
size_t qHash(const IceServerEntry &v, size_t seed)
{
    return qHashMulti(seed, v.urls, v.username.value_or(QString()), v.username.has_value(),
        v.credential.value_or(QString()), v.credential.has_value());
}
size_t qHash(const IceSettings &v, size_t seed)
{
    // The order of the servers affects the hash, as it does equality.
    return qHashRange(v.servers.begin(), v.servers.end(), seed);
}
size_t qHash(const MediaSettings &v, size_t seed)
{
    return qHash(v.codecs, seed);
}
size_t qHash(const SipConfigData &v, size_t seed)
{
    // The has_value() flag separates missing media from default media, which would otherwise feed
    // in the same value.
    return qHashMulti(
        seed, v.sip, v.websocket, v.ice, v.media.has_value(), v.media.value_or(MediaSettings()));
}
size_t qHash(const TelephonyConfigResponse &v, size_t seed)
{
    return qHashMulti(seed, v.message, v.sipConfig);
}

} // namespace olvex
