#include "user_preferences.h"

#include "core/json/json_reader.h"

namespace olvex {

UserPreferences UserPreferences::fromJson(const QJsonObject &json)
{
    const QJsonObject notifications
        = json::optionalObject(json, QStringLiteral("notifications")).value_or(QJsonObject());
    // Known keys that are not kept still have to have the right type.
    json::optionalString(json, QStringLiteral("theme"));
    json::optionalString(json, QStringLiteral("language"));
    json::optionalBool(notifications, QStringLiteral("email"));
    json::optionalBool(notifications, QStringLiteral("sms"));

    UserPreferences p;
    p.push = json::optionalBool(notifications, QStringLiteral("push")).value_or(true);
    p.sound = json::optionalBool(notifications, QStringLiteral("sound")).value_or(true);
    p.vibration = json::optionalBool(notifications, QStringLiteral("vibration")).value_or(true);
    p.ringtone = json::optionalString(json, QStringLiteral("ringtone")).value_or(QStringLiteral("default"));
    p.autoAnswer = json::optionalBool(json, QStringLiteral("auto_answer")).value_or(false);
    return p;
}

} // namespace olvex
