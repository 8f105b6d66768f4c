#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace olvex {

// The system's local notification facility, as the notification service uses it.
class LocalNotificationService {
public:
    using TapHandler = std::function<void(const QString &payload)>;

    virtual ~LocalNotificationService() = default;
    // Sets the facility up once per process; later calls do nothing. Fails when the
    // facility does not start.
    virtual QCoro::Task<void> initialize(TapHandler onTap) = 0;
    // The payload of the notification that launched the application, if any.
    virtual QCoro::Task<std::optional<QString>> getInitialNotificationPayload() = 0;
    // Shows nothing (a warning line) before the facility has been set up.
    virtual QCoro::Task<void> showMessageNotification(QString conversationId, bool playSound, bool vibrate,
        QString body, QString senderName, QString senderNumber)
        = 0;
    virtual QCoro::Task<void> cancelConversationNotification(QString conversationId) = 0;
};

// Over the local-notifications plug-in. The facility and whether it is set up are shared
// by every instance of the process; the tap handler of the first set-up stays.
class NativeLocalNotificationService : public QObject, public LocalNotificationService {
    Q_OBJECT
public:
    explicit NativeLocalNotificationService(QObject *parent = nullptr);

    QCoro::Task<void> initialize(TapHandler onTap) override;
    QCoro::Task<std::optional<QString>> getInitialNotificationPayload() override;
    QCoro::Task<void> showMessageNotification(QString conversationId, bool playSound, bool vibrate,
        QString body, QString senderName, QString senderNumber) override;
    QCoro::Task<void> cancelConversationNotification(QString conversationId) override;

private:
    void onFacilityTap(const QString &payload);

    TapHandler m_onTap;
};

std::shared_ptr<LocalNotificationService> createLocalNotificationService();

extern const Provider<LocalNotificationService> localNotificationServiceProvider;

} // namespace olvex
