#include "settings_texts.h"

namespace olvex::settings_texts {

ConnectionLook connectionLook(SipConnectionStatus status)
{
    switch (status) {
    case SipConnectionStatus::Registered:
        return { QStringLiteral("Connected"), QStringLiteral("green"), QStringLiteral("check_circle") };
    case SipConnectionStatus::Connecting:
        return { QStringLiteral("Connecting..."), QStringLiteral("amber"), QStringLiteral("sync") };
    case SipConnectionStatus::Error:
        return { QStringLiteral("Error"), QStringLiteral("red"), QStringLiteral("error") };
    case SipConnectionStatus::Disconnected:
    case SipConnectionStatus::Connected:
        break;
    }
    return { QStringLiteral("Disconnected"), QStringLiteral("grey"), QStringLiteral("cloud_off") };
}

QString ringtoneText(const QString &ringtone)
{
    return ringtone == QLatin1String("default") ? QStringLiteral("Default") : ringtone;
}

QString profileAvatarUrl(const QString &avatar, const QString &apiBaseUrl)
{
    if (avatar.startsWith(QLatin1String("http://")) || avatar.startsWith(QLatin1String("https://")))
        return avatar;
    QString base = apiBaseUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return avatar.startsWith(QLatin1Char('/')) ? base + avatar : base + QLatin1Char('/') + avatar;
}

QString extensionBadge(const QString &extensionNumber)
{
    return extensionNumber.isEmpty() ? QString() : QStringLiteral("Ext. ") + extensionNumber;
}

} // namespace olvex::settings_texts
