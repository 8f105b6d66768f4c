#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace olvex {

// One signed-in device of the user.
struct Session {
    Q_GADGET
    QML_VALUE_TYPE(session)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QDateTime lastUsedAt READ lastUsedAtOrInvalid CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAtOrInvalid CONSTANT)
    Q_PROPERTY(bool isCurrent MEMBER isCurrent CONSTANT)
public:
    qint64 id = 0;
    QString name;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QDateTime> createdAt;
    bool isCurrent = false;

    // Throws json::JsonError when "id" is not an integer or a field has the wrong type;
    // a date text that does not parse is only a missing date.
    static Session fromJson(const QJsonObject &json);

    QDateTime lastUsedAtOrInvalid() const { return lastUsedAt.value_or(QDateTime()); }
    QDateTime createdAtOrInvalid() const { return createdAt.value_or(QDateTime()); }

    bool operator==(const Session &) const = default;
};

} // namespace olvex
