#pragma once

#include <QLoggingCategory>

// Message texts and raw payloads go out at debug level only; tokens never.
Q_DECLARE_LOGGING_CATEGORY(lcMessaging)
