/*
 * Forwards call changes to the call-presentation plug-in, which is looked up again for each
 * operation, and writes a debug line once the plug-in's task has ended.
 */
#include "call_notification_service.h"

#include "platform.h"

#include <olvex/platform/services.h>

Q_LOGGING_CATEGORY(lcCallNotification, "olvex.callnotification")

namespace olvex {

// Only a reference is kept, so the category must outlive the service; the factory below passes the
// static one.
NativeCallNotificationService::NativeCallNotificationService(const QLoggingCategory &log)
    : m_log(log)
{
}

QCoro::Task<void> NativeCallNotificationService::endCall(QString id)
{
    // A missing plug-in or a failed task throws here, which skips the log line.
    co_await Platform::require<platform::CallPresentation>().endCall(id);
    qCDebug(m_log).noquote() << QStringLiteral("Call ended: ") + id;
}

QCoro::Task<void> NativeCallNotificationService::setCallConnected(QString id)
{
    co_await Platform::require<platform::CallPresentation>().setCallConnected(id);
    qCDebug(m_log).noquote() << QStringLiteral("Call connected: ") + id;
}

std::shared_ptr<CallNotificationService> createCallNotificationService()
{
    return std::make_shared<NativeCallNotificationService>(lcCallNotification());
}

const Provider<CallNotificationService> callNotificationProvider { QStringLiteral("callNotificationProvider"),
    [](ProviderContainer &) { return createCallNotificationService(); } };

} // namespace olvex
