#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The user's server-side preferences. Read only; changes go to the server as partial objects.
struct UserPreferences {
    Q_GADGET
    QML_VALUE_TYPE(userPreferences)
    Q_PROPERTY(bool push MEMBER push CONSTANT)
    Q_PROPERTY(bool sound MEMBER sound CONSTANT)
    Q_PROPERTY(bool vibration MEMBER vibration CONSTANT)
    Q_PROPERTY(QString ringtone MEMBER ringtone CONSTANT)
    Q_PROPERTY(bool autoAnswer MEMBER autoAnswer CONSTANT)
public:
    bool push = true;
    bool sound = true;
    bool vibration = true;
    QString ringtone = QStringLiteral("default");
    bool autoAnswer = false;

    // Throws json::JsonError on a wrong type in any known key, also in keys that are not kept.
    static UserPreferences fromJson(const QJsonObject &json);

    bool operator==(const UserPreferences &) const = default;
};

} // namespace olvex
