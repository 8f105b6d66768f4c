#pragma once

#include <QLoggingCategory>

// The telephony engine's step messages: debug builds only.
Q_DECLARE_LOGGING_CATEGORY(lcSipEngine)
