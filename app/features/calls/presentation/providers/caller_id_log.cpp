#include "caller_id_log.h"

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcCallerId, "olvex.callerid", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcCallerId, "olvex.callerid")
#endif
