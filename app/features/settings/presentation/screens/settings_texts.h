#pragma once

#include "core/models/sip_connection_status.h"

#include <QString>

namespace olvex::settings_texts {

// How the settings page shows the telephony status. Only "registered" reads as connected:
// a transport that is up but not registered cannot take calls yet.
struct ConnectionLook {
    QString text;
    QString tone; // "green", "amber", "red" or "grey"
    QString icon; // icon font name
};
ConnectionLook connectionLook(SipConnectionStatus status);

// "Default" for the stock ringtone, else the name as stored.
QString ringtoneText(const QString &ringtone);

// A photo address as the service gives it: absolute http(s) unchanged, else a path joined to
// the API base with exactly one "/" between them.
QString profileAvatarUrl(const QString &avatar, const QString &apiBaseUrl);

// "Ext. 101", or nothing when the user has no extension number.
QString extensionBadge(const QString &extensionNumber);

} // namespace olvex::settings_texts
