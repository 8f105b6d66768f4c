/*
 * Defines the telephony controller's log category; builds with NDEBUG let through info messages
 * and above.
 */
#include "sip_controller_log.h"

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcSipController, "olvex.sip.controller", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcSipController, "olvex.sip.controller")
#endif
