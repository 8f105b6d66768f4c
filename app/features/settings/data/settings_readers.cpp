#include "settings_readers.h"

#include "core/json/json_reader.h"

namespace olvex::settings_readers {

namespace {

QJsonObject unwrapData(const QJsonObject &answer)
{
    if (json::isAbsent(answer, QStringLiteral("data")))
        return answer;
    return json::asObject(answer.value(QStringLiteral("data")), QStringLiteral("data"));
}

} // namespace

UserPreferences preferencesFromAnswer(const QJsonObject &answer)
{
    return UserPreferences::fromJson(unwrapData(answer));
}

QList<Session> sessionsFromAnswer(const QJsonObject &answer)
{
    return json::optionalList(unwrapData(answer), QStringLiteral("sessions"), [](const QJsonValue &element) {
        return Session::fromJson(json::asObject(element, QStringLiteral("session")));
    });
}

bool isDndFromPresenceAnswer(const QJsonObject &answer)
{
    return json::optionalString(answer, QStringLiteral("status")) == QStringLiteral("dnd");
}

std::optional<QJsonObject> userFromAvatarAnswer(const QJsonObject &answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isObject())
        return std::nullopt;
    return data.toObject();
}

} // namespace olvex::settings_readers
