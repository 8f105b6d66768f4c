/*
 * Defines the engine's log category; with NDEBUG set, debug messages are dropped.
 */
#include "sip_log.h"

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcSipEngine, "olvex.sip.engine", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcSipEngine, "olvex.sip.engine")
#endif
