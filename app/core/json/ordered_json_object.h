#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

namespace olvex {

// A JSON object whose members go out in the order they were given: a QJsonObject keeps its
// keys sorted, and some bodies have an order of their own.
struct OrderedJsonObject {
    QList<std::pair<QString, QJsonValue>> members;

    OrderedJsonObject &add(const QString &key, QJsonValue value)
    {
        members.append({ key, std::move(value) });
        return *this;
    }
    // Compact JSON text, members in order.
    QByteArray toJson() const;
    // The same members, sorted as QJsonObject keeps them.
    QJsonObject toObject() const;
};

} // namespace olvex
