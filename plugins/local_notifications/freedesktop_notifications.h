#pragma once

#include <olvex/platform/local_notifications.h>

#include <session_bus.h>

#include <QDBusConnection>
#include <QHash>

#include <chrono>
#include <optional>

namespace olvex::plugins {

// Desktop notifications through the freedesktop Notifications service on the session bus.
// Each notification carries a "default" action, which the server invokes when the user clicks
// it: that is the tap, answered with the notification's payload.
class FreedesktopNotifications : public platform::LocalNotifications {
    Q_OBJECT
public:
    // Without a bus, the shared session bus, reached on first use.
    explicit FreedesktopNotifications(std::optional<QDBusConnection> bus = std::nullopt,
        std::chrono::milliseconds callTimeout = std::chrono::seconds(3));

    // False when no notification server answers on the bus (within the call time-out).
    QCoro::Task<bool> initialize() override;
    // Throws PluginError when the server refuses or does not answer.
    QCoro::Task<void> show(platform::NotificationRequest request) override;
    QCoro::Task<void> cancel(int id) override;
    QCoro::Task<void> cancelAll() override;
    // Freedesktop servers do not start applications from a notification: always none.
    QCoro::Task<std::optional<QString>> launchPayload() override;

private slots:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    QCoro::Task<QDBusMessage> call(QString method, QVariantList arguments);
    void forget(uint serverId);

    struct Shown {
        int id = 0;
        QString payload;
    };

    LazySessionBus m_bus;
    int m_callTimeoutMs;
    bool m_signalsConnected = false;
    bool m_toldNoServer = false; // every sign-in asks again; the log says it once
    bool m_escapeMarkup = true; // until the server says whether it reads markup
    QHash<uint, Shown> m_shown; // by the server's notification id
    QHash<int, uint> m_serverIds; // the app's id -> the server's
};

} // namespace olvex::plugins
