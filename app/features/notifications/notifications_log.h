#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

// The levelled log of the desktop notifications; its debug level is off in release builds and the lines above
// it go through sipua::maskNumbers.
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)

namespace olvex {

// The text form of a failure as the log lines show it.
QString notificationFailureText(std::exception_ptr failure);

} // namespace olvex
