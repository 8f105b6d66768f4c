#pragma once

#include <QLoggingCategory>

// The selected outbound line; debug messages (they name the user's own lines) are off in
// release builds.
Q_DECLARE_LOGGING_CATEGORY(lcCallerId)
