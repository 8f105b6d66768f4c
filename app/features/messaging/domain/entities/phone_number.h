/*
 * Declares a value type for a phone line that can be read from JSON, written back, compared field
 * by field and used through Qt's meta-object system.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvex {

// One of the signed-in user's own company lines; its number goes out as the caller ID.
struct PhoneNumber {
    // Q_GADGET ends in a private section, so the public label after the properties is needed to
    // keep the fields open.
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString number MEMBER number)
    Q_PROPERTY(QString formattedNumber MEMBER formattedNumber)
    Q_PROPERTY(qint64 unreadMessagesCount MEMBER unreadMessagesCount)
    Q_PROPERTY(qint64 missedCallsCount MEMBER missedCallsCount)
    Q_PROPERTY(bool hasActivity MEMBER hasActivity)

public:
    qint64 id = 0;
    QString number;
    QString formattedNumber;
    qint64 unreadMessagesCount = 0;
    qint64 missedCallsCount = 0;
    std::optional<QDateTime> lastActivityAt;
    bool hasActivity = false;

    static PhoneNumber fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const PhoneNumber &) const = default;
};

} // namespace olvex

// Stands outside the namespace, with the full name, because the macro specialises a Qt template.
Q_DECLARE_METATYPE(olvex::PhoneNumber)
