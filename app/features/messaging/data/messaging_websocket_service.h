#pragma once

#include "broadcast_config.h"

#include "features/messaging/domain/entities/timeline_message.h"

#include "core/state/provider_container.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace olvex::platform {
class PusherChannel;
class PusherConnection;
enum class PusherConnectionState;
}

namespace olvex {

class ApiClient;
class SecureStorageService;

// One change of a message's delivery status.
struct MessageStatusUpdate {
    qint64 messageId = 0;
    QString status;
    bool operator==(const MessageStatusUpdate &) const = default;
};

// The one client of the real-time server: fetches its settings, keeps the connection,
// subscribes the private channels of lines, conversations and calls, and republishes their
// events as typed signals (the streams). Never fails towards its callers.
class MessagingWebSocketService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by messagingWebSocketProvider")
    Q_PROPERTY(olvex::MessagingWebSocketService::WebSocketState state READ state NOTIFY stateChanged)

public:
    enum class WebSocketState { connecting, connected, disconnected, reconnecting, error };
    Q_ENUM(WebSocketState)

    struct Timing {
        std::chrono::milliseconds connectTimeout { 10000 };
    };

    MessagingWebSocketService(std::shared_ptr<ApiClient> api, std::shared_ptr<SecureStorageService> storage,
        QObject *parent = nullptr);
    ~MessagingWebSocketService() override;

    WebSocketState state() const { return m_state; }
    const std::optional<BroadcastConfig> &config() const { return m_config; }
    QStringList channelNames() const { return m_channels.keys(); }
    void setTiming(Timing timing) { m_timing = timing; }

    QCoro::Task<void> connect();
    QCoro::Task<void> disconnect();
    void subscribeToPhoneNumber(qint64 phoneNumberId);
    void subscribeToConversation(qint64 conversationId);
    void subscribeToCallEvents(std::function<void()> onCallEnded, qint64 tenantId, qint64 userId);

signals:
    void stateChanged();
    // The streams: every listener connected at the time hears each event once.
    void messageReceived(const olvex::TimelineMessage &message);
    void messageSent(const olvex::TimelineMessage &message);
    void messageStatusUpdated(const olvex::MessageStatusUpdate &update);
    // The recent calls are due for a refresh after a call ended (their owner listens).
    void callEndedRelayed();
    // The connection was lost and is back, every channel subscribed again: whatever was sent
    // in between never came as an event, so what is shown is due for a reload.
    void reconnected();

private:
    enum class ChannelKind { line, conversation, calls };

    void setState(WebSocketState state);
    QCoro::Task<QString> authorize(QString channelName, QString socketId);
    void subscribeOrKeep(const QString &name, ChannelKind kind);
    platform::PusherChannel *subscribeChannel(const QString &name, ChannelKind kind);
    void onEvent(const QString &channel, ChannelKind kind, qint64 channelId, const QString &event,
        const QJsonValue &data);
    void publishMessage(
        const QJsonObject &json, ChannelKind kind, qint64 channelId, std::optional<bool> sent);
    void onClientState(platform::PusherConnectionState state);
    void onClientConnected();
    void channelBack(const QString &name);

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<SecureStorageService> m_storage;
    WebSocketState m_state = WebSocketState::disconnected;
    std::optional<BroadcastConfig> m_config;
    QString m_authPath;
    std::unique_ptr<platform::PusherConnection> m_client;
    QMetaObject::Connection m_lifecycle;
    QHash<QString, QPointer<platform::PusherChannel>> m_channels;
    // Asked for before the client existed: subscribed as soon as connect() makes it.
    QHash<QString, ChannelKind> m_pending;
    std::function<void()> m_onCallEnded;
    Timing m_timing;
    // The server's close code forbade coming back: nothing connects before the next sign-in.
    bool m_refused = false;
    // Since the last disconnect; a later connection is a reconnect.
    bool m_wasConnected = false;
    // Channels not yet subscribed again after a reconnect.
    QSet<QString> m_awaitingChannels;
    bool m_catchingUp = false;
    // Bumped by every disconnect: a connect still under way from before it then stops.
    quint64 m_generation = 0;
};

extern const Provider<MessagingWebSocketService> messagingWebSocketProvider;

} // namespace olvex

Q_DECLARE_METATYPE(olvex::MessageStatusUpdate)
