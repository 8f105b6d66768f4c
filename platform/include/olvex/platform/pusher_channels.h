#pragma once

#include "plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace olvex::platform {

enum class PusherConnectionState { connecting, connected, disconnected, reconnecting, error };

// Everything a connection needs. The authoriser answers the "auth" value of a private
// channel for the given socket id, or throws (the subscription then fails with its text).
struct PusherOptions {
    using Authorizer = std::function<QCoro::Task<QString>(QString channelName, QString socketId)>;

    QString key;
    QString host;
    int port = 443;
    bool useTLS = true;
    Authorizer authorize;
    QString clientName = QStringLiteral("olvex-desktop");
    QString version = QStringLiteral("1.0");

    // Silence after which we ping; the server's activity timeout wins when shorter.
    std::chrono::milliseconds activityTimeout { 120000 };
    std::chrono::milliseconds pongTimeout { 30000 };
    // Reconnect delays, doubled per attempt since the last confirmed connection, up to the cap:
    // the first after a close that invites a quick return (4200-4299) or a dead link, the
    // first after any other drop (4100-4199 among them).
    std::chrono::milliseconds reconnectPause { 250 };
    std::chrono::milliseconds backoffInitial { 1000 };
    std::chrono::milliseconds backoffMax { 30000 };
    // Time allowed for the socket to open and the server to confirm the connection.
    std::chrono::milliseconds handshakeTimeout { 10000 };
};

// One channel of a connection. It stays valid until unsubscribed or the connection is
// destroyed; after a reconnect it is authorised and subscribed again by the connection.
class PusherChannel : public QObject {
    Q_OBJECT
public:
    virtual QString name() const = 0;
    virtual bool isSubscribed() const = 0;
signals:
    void subscriptionSucceeded();
    void subscriptionFailed(const QString &reason);
    // Every event of the channel except the protocol's own. `data` is decoded from JSON text
    // when it holds JSON; otherwise it is handed on as it came.
    void eventReceived(const QString &eventName, const QJsonValue &data);
};

class PusherConnection : public QObject {
    Q_OBJECT
public:
    virtual PusherConnectionState state() const = 0;
    // Empty while not connected.
    virtual QString socketId() const = 0;
    // Opens the socket; reconnects by itself until disconnect() or a close code that forbids it.
    virtual void connect() = 0;
    virtual void disconnect() = 0;
    // Throws PluginError unless connected or connecting (then the channel is subscribed once
    // the server confirms). The same name gives the same channel.
    virtual PusherChannel *subscribe(const QString &channelName) = 0;
    virtual void unsubscribe(const QString &channelName) = 0;
signals:
    void stateChanged(olvex::platform::PusherConnectionState state);
    void connected(const QString &socketId);
    void errorOccurred(const QString &message);
};

// Makes connections to a server that speaks the Pusher Channels protocol (version 7).
class PusherChannels : public Plugin {
public:
    static constexpr const char *pluginName = "pusher_channels";
    virtual std::unique_ptr<PusherConnection> createConnection(PusherOptions options) = 0;
};

} // namespace olvex::platform
