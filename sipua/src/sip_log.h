#pragma once

#include <QByteArray>
#include <QLoggingCategory>

namespace olvex::sipua {

Q_DECLARE_LOGGING_CATEGORY(lcSip)

// The message text for the debug log: LF line ends, the values of Authorization and Proxy-Authorization replaced.
QByteArray redactForLog(const QByteArray &message);

} // namespace olvex::sipua
