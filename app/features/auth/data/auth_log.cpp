#include "auth_log.h"

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcAuth, "olvex.auth", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcAuth, "olvex.auth")
#endif
