#pragma once

#include "timeline_message.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace olvex {

// One page of a conversation's messages, oldest first.
struct MessagesResponse {
    QList<TimelineMessage> messages;
    bool hasMore = false;
    std::optional<QString> nextCursor;

    // Reads an answer body; one bad message fails the whole page (json::JsonError).
    static MessagesResponse fromJson(const QJsonValue &body);
    bool operator==(const MessagesResponse &) const = default;
};

} // namespace olvex
