#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace olvex {

// A colleague's presence; unknown texts and a missing status are offline.
enum class PresenceStatus { available, busy, away, dnd, onCall, offline };

PresenceStatus presenceStatusFromString(const std::optional<QString> &text);

// One colleague of the team directory.
struct TeamMember {
    qint64 id = 0;
    QString name;
    std::optional<QString> email;
    std::optional<QString> extension;
    PresenceStatus status = PresenceStatus::offline;

    static TeamMember fromJson(const QJsonObject &json);
    // First letters of the first and last word of the trimmed name; "?" when it is empty.
    QString initials() const;
    bool operator==(const TeamMember &) const = default;
};

// The team directory answer, in the server's order.
struct TeamPresenceResponse {
    QList<TeamMember> users;

    static TeamPresenceResponse fromJson(const QJsonObject &json);
    bool operator==(const TeamPresenceResponse &) const = default;
};

} // namespace olvex
