#include "features/notifications/notifications_log.h"

#include "core/error/error_handler.h"

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcNotifications, "olvex.notifications", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcNotifications, "olvex.notifications")
#endif

namespace olvex {

QString notificationFailureText(std::exception_ptr failure)
{
    return ErrorHandler::handle(failure).toString();
}

} // namespace olvex
