#include "sip_connection_status.h"

namespace olvex {

QString toString(SipConnectionStatus status)
{
    switch (status) {
    case SipConnectionStatus::Disconnected:
        return QStringLiteral("SipConnectionStatus.disconnected");
    case SipConnectionStatus::Connecting:
        return QStringLiteral("SipConnectionStatus.connecting");
    case SipConnectionStatus::Connected:
        return QStringLiteral("SipConnectionStatus.connected");
    case SipConnectionStatus::Registered:
        return QStringLiteral("SipConnectionStatus.registered");
    case SipConnectionStatus::Error:
        break;
    }
    return QStringLiteral("SipConnectionStatus.error");
}

} // namespace olvex
