#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace olvex {

class LocalNotificationService;
class PushTokenApi;
class RootNavigation;

// What the other features call for desktop notifications: set-up at the shell's start,
// one notification per inbound message, the open conversation, and push unregistration
// at sign-out. Messages arrive as plain values, so messaging need not be linked here.
class NotificationService : public QObject {
    Q_OBJECT
public:
    NotificationService(ProviderContainer &container, std::shared_ptr<PushTokenApi> pushTokenApi,
        std::shared_ptr<LocalNotificationService> localNotifications,
        std::shared_ptr<RootNavigation> navigation, QObject *parent = nullptr);

    // Fails when the facility does not start. The launch payload is handled once per process.
    QCoro::Task<void> initializeForDesktop();
    QCoro::Task<void> showIncomingMessageFromWebSocket(
        QString conversationId, QString body, QString senderName, QString senderNumber);
    // The open conversation raises no notification; opening one removes its notification.
    void setActiveConversation(std::optional<QString> conversationId);
    const std::optional<QString> &activeConversationId() const { return m_activeConversationId; }
    // Fails only when the device identifier cannot be read or stored.
    QCoro::Task<void> unregister();

    // Pause between two looks for the root navigator after a tap.
    void setNavigationRetryInterval(std::chrono::milliseconds interval) { m_retryInterval = interval; }

    static constexpr int navigationRetries = 10;

private:
    void handleLocalNotificationTap(const QString &payload);
    QCoro::Task<void> navigateWhenReady(QString route, int retriesLeft = navigationRetries);

    ProviderContainer &m_container;
    std::shared_ptr<PushTokenApi> m_pushTokenApi;
    std::shared_ptr<LocalNotificationService> m_localNotifications;
    std::shared_ptr<RootNavigation> m_navigation;
    std::optional<QString> m_activeConversationId;
    std::chrono::milliseconds m_retryInterval { 500 };
};

extern const Provider<NotificationService> notificationServiceProvider;

} // namespace olvex
