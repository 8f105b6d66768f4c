#include "local_notification_service.h"

#include "features/notifications/data/notification_payload.h"
#include "features/notifications/notifications_log.h"

#include "core/platform/platform.h"

#include <olvex/platform/local_notifications.h>

#include <QPointer>

#include <stdexcept>

namespace olvex {

namespace {

// Process-wide: the facility is set up once, whatever instance asks.
bool s_initialized = false;

platform::LocalNotifications &facility()
{
    return Platform::require<platform::LocalNotifications>();
}

} // namespace

const Provider<LocalNotificationService> localNotificationServiceProvider {
    QStringLiteral("localNotificationServiceProvider"),
    [](ProviderContainer &) { return createLocalNotificationService(); }
};

std::shared_ptr<LocalNotificationService> createLocalNotificationService()
{
    return makeProvided<NativeLocalNotificationService>();
}

NativeLocalNotificationService::NativeLocalNotificationService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<void> NativeLocalNotificationService::initialize(TapHandler onTap)
{
    if (s_initialized)
        co_return;
    QPointer<NativeLocalNotificationService> self(this);
    platform::LocalNotifications &notifications = facility();
    if (!co_await notifications.initialize())
        throw std::runtime_error("The notification service did not start");
    if (s_initialized || !self)
        co_return; // another instance finished first; its handler stays
    m_onTap = std::move(onTap);
    connect(&notifications, &platform::LocalNotifications::tapped, this,
        &NativeLocalNotificationService::onFacilityTap);
    s_initialized = true;
    qCInfo(lcNotifications) << "LocalNotificationService initialized";
}

QCoro::Task<std::optional<QString>> NativeLocalNotificationService::getInitialNotificationPayload()
{
    co_return co_await facility().launchPayload();
}

QCoro::Task<void> NativeLocalNotificationService::showMessageNotification(QString conversationId,
    bool playSound, bool vibrate, QString body, QString senderName, QString senderNumber)
{
    Q_UNUSED(vibrate) // a desktop does not vibrate
    if (!s_initialized) {
        qCWarning(lcNotifications) << "LocalNotificationService not initialized, skipping";
        co_return;
    }
    platform::NotificationRequest request;
    request.id = notification_payload::notificationIdFor(conversationId);
    request.title = senderName.isEmpty() ? senderNumber : senderName;
    request.body = body;
    request.payload = notification_payload::newMessage(conversationId);
    request.sound = playSound;
    co_await facility().show(request);
    qCDebug(lcNotifications).noquote() << "Local notification shown for conversation:" << conversationId;
}

QCoro::Task<void> NativeLocalNotificationService::cancelConversationNotification(QString conversationId)
{
    co_await facility().cancel(notification_payload::notificationIdFor(conversationId));
}

void NativeLocalNotificationService::onFacilityTap(const QString &payload)
{
    qCDebug(lcNotifications).noquote() << "Notification tapped:" << payload;
    if (m_onTap && !payload.isNull())
        m_onTap(payload);
}

} // namespace olvex
