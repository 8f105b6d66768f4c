#pragma once

#include <QLoggingCategory>

// Step messages of sign-in and sign-out; debug messages are off in release builds.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
