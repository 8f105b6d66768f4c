#pragma once

#include "olvex/sipua/log_mask.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace olvex::sipua {

// The SIP trace (messages, addresses, SDP) is debug-only: release builds switch its debug level off.
Q_DECLARE_LOGGING_CATEGORY(lcSip)

// The message text for the debug log: LF line ends, the values of Authorization and Proxy-Authorization
// replaced.
QByteArray redactForLog(const QByteArray &message);

} // namespace olvex::sipua
