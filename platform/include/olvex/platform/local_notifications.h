#pragma once

#include "plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace olvex::platform {

struct NotificationRequest {
    int id = 0;
    QString title;
    QString body;
    QString payload; // JSON text handed back on a tap
    bool sound = true; // play the system's notification sound
};

// Desktop notifications. `tapped` carries the payload of the notification the user clicked.
class LocalNotifications : public QObject, public Plugin {
    Q_OBJECT
public:
    static constexpr const char *pluginName = "local_notifications";
    virtual QCoro::Task<bool> initialize() = 0;
    virtual QCoro::Task<void> show(NotificationRequest request) = 0;
    virtual QCoro::Task<void> cancel(int id) = 0;
    virtual QCoro::Task<void> cancelAll() = 0;
    // The payload of the notification that launched the process, if any.
    virtual QCoro::Task<std::optional<QString>> launchPayload() = 0;
signals:
    void tapped(const QString &payload);
};

} // namespace olvex::platform
