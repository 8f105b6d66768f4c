#pragma once

#include <QByteArray>
#include <QLoggingCategory>

namespace olvex::sipua {

Q_DECLARE_LOGGING_CATEGORY(lcSip)

// The message text with the values of Authorization and Proxy-Authorization replaced, for the debug log.
QByteArray redactForLog(const QByteArray &message);

} // namespace olvex::sipua
