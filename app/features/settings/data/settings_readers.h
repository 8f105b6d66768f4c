#pragma once

#include "features/settings/domain/session.h"
#include "features/settings/domain/user_preferences.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// Readers of the settings answers. Each throws json::JsonError on a shape it cannot read.
namespace olvex::settings_readers {

// The preferences object is "data" when present and not null, else the whole answer.
UserPreferences preferencesFromAnswer(const QJsonObject &answer);

// "data" (when present and not null) or the answer holds "sessions"; absent or null is empty.
QList<Session> sessionsFromAnswer(const QJsonObject &answer);

// DND is on exactly when the top-level "status" text is "dnd".
bool isDndFromPresenceAnswer(const QJsonObject &answer);

// The updated user record of a profile photo answer, when "data" is an object.
std::optional<QJsonObject> userFromAvatarAnswer(const QJsonObject &answer);

} // namespace olvex::settings_readers
