#pragma once

#include <QLoggingCategory>

// The telephony controller's messages: debug builds only.
Q_DECLARE_LOGGING_CATEGORY(lcSipController)
