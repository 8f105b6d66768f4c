/*
 * Carries out the push handler's requests by forwarding them to platform plug-ins, looked up anew
 * on each call, so the class holds no state of its own. A plug-in's failure travels through the
 * awaited task to the handler, which decides whether to go on.
 */
#include "background_push_environment.h"

#include "core/platform/platform.h"
#include "core/storage/secure_storage_service.h"

#include <olvex/platform/secure_storage.h>
#include <olvex/platform/services.h>

#include <stdexcept>

namespace olvex {

QCoro::Task<void> PlatformBackgroundPushEnvironment::ensurePushAppInitialized()
{
    co_await Platform::require<platform::PushMessagingCore>().initializeApp();
}

QCoro::Task<std::optional<QString>> PlatformBackgroundPushEnvironment::readAuthToken()
{
    co_return co_await Platform::require<platform::SecureStorage>().read(
        QString::fromLatin1(SecureStorageService::tokenKey));
}

QCoro::Task<QList<BackgroundPushEnvironment::ActiveCall>> PlatformBackgroundPushEnvironment::activeCalls()
{
    // The co_return below makes this function a coroutine, so the exception is kept in the task
    // and rises where the caller awaits it.
    throw platform::PluginError::notAvailable(QString::fromLatin1(platform::CallPresentation::pluginName));
    co_return {};
}

QCoro::Task<void> PlatformBackgroundPushEnvironment::showIncomingCall(IncomingCall)
{
    throw platform::PluginError::notAvailable(QString::fromLatin1(platform::CallPresentation::pluginName));
    co_return;
}

QCoro::Task<void> PlatformBackgroundPushEnvironment::endCall(QString id)
{
    co_await Platform::require<platform::CallPresentation>().endCall(id);
}

QCoro::Task<void> PlatformBackgroundPushEnvironment::showNotification(platform::NotificationRequest request)
{
    platform::LocalNotifications &notifications = Platform::require<platform::LocalNotifications>();
    // A false result becomes an exception, so the caller logs a failure instead of reporting a
    // notification as shown.
    if (!co_await notifications.initialize())
        throw std::runtime_error("The notification service did not start");
    co_await notifications.show(request);
}

} // namespace olvex
