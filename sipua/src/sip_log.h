#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace olvex::sipua {

// The SIP trace (messages, addresses, SDP) is debug-only: release builds switch its debug level off.
Q_DECLARE_LOGGING_CATEGORY(lcSip)

// The message text for the debug log: LF line ends, the values of Authorization and Proxy-Authorization replaced.
QByteArray redactForLog(const QByteArray &message);
// Text for a line that release builds print: every run of three or more digits (a phone number, an extension)
// masked.
QString maskNumbers(const QString &text);

} // namespace olvex::sipua
