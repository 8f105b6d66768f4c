#include "notification_service.h"

#include "local_notification_service.h"
#include "root_navigation.h"

#include "features/notifications/data/notification_payload.h"
#include "features/notifications/data/push_token_api.h"
#include "features/notifications/notifications_log.h"
#include "features/settings/presentation/providers/settings_controller.h"

#include <olvex/sipua/log_mask.h>

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace olvex {

namespace {

// Only the first set-up of the process looks at the launch payload: there is one launch.
bool s_launchPayloadHandled = false;

// "conversation_id" in its text form; none when absent or null.
std::optional<QString> idText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return std::nullopt;
}

} // namespace

const Provider<NotificationService> notificationServiceProvider { QStringLiteral(
                                                                      "notificationServiceProvider"),
    [](ProviderContainer &c) {
        return makeProvided<NotificationService>(c, c.readShared(pushTokenApiProvider),
            c.readShared(localNotificationServiceProvider), c.readShared(rootNavigationProvider));
    } };

NotificationService::NotificationService(ProviderContainer &container,
    std::shared_ptr<PushTokenApi> pushTokenApi, std::shared_ptr<LocalNotificationService> localNotifications,
    std::shared_ptr<RootNavigation> navigation, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_pushTokenApi(std::move(pushTokenApi))
    , m_localNotifications(std::move(localNotifications))
    , m_navigation(std::move(navigation))
{
}

QCoro::Task<void> NotificationService::initializeForDesktop()
{
    qCInfo(lcNotifications) << "NotificationService.initializeForDesktop() starting...";
    QPointer<NotificationService> self(this);
    auto local = m_localNotifications;
    // Named first: g++ 12 destroys a lambda temporary of a co_await expression twice.
    LocalNotificationService::TapHandler onTap = [self](const QString &payload) {
        if (self)
            self->handleLocalNotificationTap(payload);
    };
    co_await local->initialize(onTap);
    if (!s_launchPayloadHandled) {
        s_launchPayloadHandled = true;
        const std::optional<QString> payload = co_await local->getInitialNotificationPayload();
        if (payload && self)
            self->handleLocalNotificationTap(*payload);
    }
    qCInfo(lcNotifications) << "NotificationService.initializeForDesktop() done";
}

QCoro::Task<void> NotificationService::showIncomingMessageFromWebSocket(
    QString conversationId, QString body, QString senderName, QString senderNumber)
{
    if (conversationId == m_activeConversationId)
        co_return;
    // Read, not watched: each message takes the preferences as they are now.
    const SettingsState &settings = m_container.read(settingsProvider).state();
    const bool playSound = settings.preferences ? settings.preferences->sound : true;
    const bool vibrate = settings.preferences ? settings.preferences->vibration : true;
    auto local = m_localNotifications;
    co_await local->showMessageNotification(
        conversationId, playSound, vibrate, body, senderName, senderNumber);
}

void NotificationService::setActiveConversation(std::optional<QString> conversationId)
{
    m_activeConversationId = conversationId;
    if (conversationId)
        m_localNotifications->cancelConversationNotification(*conversationId); // not awaited
}

QCoro::Task<void> NotificationService::unregister()
{
    auto api = m_pushTokenApi;
    const QString deviceId = co_await api->getOrCreateDeviceId();
    try {
        co_await api->unregisterToken(deviceId);
        qCDebug(lcNotifications).noquote() << "Push token unregistered (deviceId: " + deviceId + ")";
    } catch (...) {
        qCCritical(lcNotifications).noquote() << sipua::maskNumbers(
            "Failed to unregister push token: " + notificationFailureText(std::current_exception()));
    }
}

void NotificationService::handleLocalNotificationTap(const QString &payload)
{
    if (payload.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (!document.isObject()) {
        const QString reason = error.error != QJsonParseError::NoError ? error.errorString()
                                                                       : QStringLiteral("not a JSON object");
        qCCritical(lcNotifications).noquote()
            << sipua::maskNumbers("Failed to parse notification payload: " + reason);
        return;
    }
    const QJsonObject data = document.object();
    const QString type = data.value(QStringLiteral("type")).toString();
    if (type == notification_payload::newMessageType) {
        if (const auto id = idText(data.value(QStringLiteral("conversation_id"))))
            navigateWhenReady(QStringLiteral("/messages/timeline/") + *id);
    } else if (type == notification_payload::missedCallType) {
        navigateWhenReady(QStringLiteral("/recents"));
    }
}

QCoro::Task<void> NotificationService::navigateWhenReady(QString route, int retriesLeft)
{
    QPointer<NotificationService> self(this);
    auto navigation = m_navigation;
    while (!navigation->isReady()) {
        if (retriesLeft < 1) {
            qCWarning(lcNotifications).noquote()
                << sipua::maskNumbers("Failed to navigate after all retries: " + route);
            co_return;
        }
        qCDebug(lcNotifications).noquote()
            << QStringLiteral("Router not ready, retrying in 500ms (%1 retries left)").arg(retriesLeft);
        co_await QCoro::sleepFor(m_retryInterval);
        if (!self)
            co_return;
        --retriesLeft;
    }
    try {
        navigation->go(route);
        qCDebug(lcNotifications).noquote() << "Navigated to: " + route;
    } catch (...) {
        qCCritical(lcNotifications).noquote() << sipua::maskNumbers(
            "Navigation error for " + route + ": " + notificationFailureText(std::current_exception()));
    }
}

} // namespace olvex
