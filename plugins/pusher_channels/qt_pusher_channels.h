/*
 * Declares a factory, the connections it makes and the channels those connections keep. Each
 * createConnection() call gives the caller a separate connection with its own socket, timers and
 * channel table, so connections share no state through these classes. A channel only reports its
 * name and whether it is subscribed; the connection, as its friend, is what can change that flag.
 */
#pragma once

#include <olvex/platform/pusher_channels.h>

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <memory>

namespace olvex::plugins {

class QtPusherChannel;

// A Pusher Channels protocol (version 7) connection on QWebSocket: handshake, private-channel
// subscriptions, heartbeat and reconnect by close code, resubscribing every channel with the
// new socket id.
class QtPusherConnection : public platform::PusherConnection {
    Q_OBJECT
public:
    explicit QtPusherConnection(platform::PusherOptions options);
    ~QtPusherConnection() override;

    platform::PusherConnectionState state() const override { return m_state; }
    QString socketId() const override { return m_socketId; }
    // This name and disconnect() hide the QObject functions inside the class, so signal hookups in
    // its methods have to be written QObject::connect.
    void connect() override;
    void disconnect() override;
    platform::PusherChannel *subscribe(const QString &channelName) override;
    void unsubscribe(const QString &channelName) override;

    QUrl url() const;

private:
    enum class Retry { soon, backoff };
    enum class Drop { abort, close };

    void open();
    void setState(platform::PusherConnectionState state);
    void onText(const QString &text);
    void onEstablished(const QJsonValue &data);
    void onClosed();
    void scheduleReconnect(Retry retry);
    void abortAndRecover(Retry retry);
    void send(const QString &event, const QJsonObject &data);
    void sendSubscribe(QtPusherChannel *channel);
    // Both arguments are held by value because the coroutine can outlast its caller: the QPointer
    // turns null if the channel is deleted meanwhile, and the id stays the one it was started with
    // even when m_socketId changes.
    QCoro::Task<void> authorizeAndSubscribe(QPointer<QtPusherChannel> channel, QString socketId);
    void armHeartbeat();
    void onHeartbeat();
    void dropSocket(Drop how);

    platform::PusherOptions m_options;
    std::unique_ptr<QWebSocket> m_socket;
    platform::PusherConnectionState m_state = platform::PusherConnectionState::disconnected;
    QString m_socketId;
    bool m_wanted = false;
    Retry m_retryAfterClose = Retry::backoff;
    int m_attempts = 0;
    std::chrono::milliseconds m_activityTimeout;
    bool m_awaitingPong = false;
    QTimer m_heartbeat;
    QTimer m_reconnect;
    QTimer m_handshake;
    // Plain pointers, so removing an entry deletes nothing; a channel that is deleted must not
    // stay in here.
    QHash<QString, QtPusherChannel *> m_channels;
};

class QtPusherChannel : public platform::PusherChannel {
    Q_OBJECT
public:
    explicit QtPusherChannel(QString name, QObject *parent)
        : m_name(std::move(name))
    {
        setParent(parent);
    }
    QString name() const override { return m_name; }
    bool isSubscribed() const override { return m_subscribed; }

private:
    friend class QtPusherConnection;
    QString m_name;
    bool m_subscribed = false;
};

class QtPusherChannels : public platform::PusherChannels {
public:
    std::unique_ptr<platform::PusherConnection> createConnection(platform::PusherOptions options) override
    {
        return std::make_unique<QtPusherConnection>(std::move(options));
    }
};

} // namespace olvex::plugins
