#include "messaging_log.h"

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcMessaging, "olvex.messaging", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcMessaging, "olvex.messaging")
#endif
