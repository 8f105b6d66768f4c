#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The telephony status. The order is relied on by views that rank statuses.
// In QML: SipConnectionStatus.Registered etc.
namespace sip_connection {
Q_NAMESPACE
QML_NAMED_ELEMENT(SipConnectionStatus)

enum class SipConnectionStatus { Disconnected, Connecting, Connected, Registered, Error };
Q_ENUM_NS(SipConnectionStatus)

} // namespace sip_connection

using sip_connection::SipConnectionStatus;

// "SipConnectionStatus." followed by the value's name, e.g. "SipConnectionStatus.registered".
QString toString(SipConnectionStatus status);

} // namespace olvex
