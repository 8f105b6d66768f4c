#pragma once

#include <olvex/platform/local_notifications.h>

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace olvex {

// What the background push handler reaches outside itself. No part of this build wires a
// push client, so only tests and a future build provide one.
class BackgroundPushEnvironment {
public:
    struct ActiveCall {
        QString id;
        QVariantMap extra;
    };
    struct IncomingCall {
        QString id;
        QString callerName;
        QString appName;
        QString handle;
        int ringMs = 0;
        QString acceptText;
        QString declineText;
        QVariantMap extra;
    };

    virtual ~BackgroundPushEnvironment() = default;
    // Sets up the push platform's application instance unless it already has one.
    virtual QCoro::Task<void> ensurePushAppInitialized() = 0;
    virtual QCoro::Task<std::optional<QString>> readAuthToken() = 0;
    virtual QCoro::Task<QList<ActiveCall>> activeCalls() = 0;
    virtual QCoro::Task<void> showIncomingCall(IncomingCall call) = 0;
    virtual QCoro::Task<void> endCall(QString id) = 0;
    // Sets the notification facility up for background use, then shows the notification.
    virtual QCoro::Task<void> showNotification(platform::NotificationRequest request) = 0;
};

// Over the registered plug-ins. The incoming-call presentation plug-in offers no list of
// active calls and no way to show a call, so those two fail as "not available".
class PlatformBackgroundPushEnvironment : public BackgroundPushEnvironment {
public:
    QCoro::Task<void> ensurePushAppInitialized() override;
    QCoro::Task<std::optional<QString>> readAuthToken() override;
    QCoro::Task<QList<ActiveCall>> activeCalls() override;
    QCoro::Task<void> showIncomingCall(IncomingCall call) override;
    QCoro::Task<void> endCall(QString id) override;
    QCoro::Task<void> showNotification(platform::NotificationRequest request) override;
};

} // namespace olvex
