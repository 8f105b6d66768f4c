#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace olvex {

// A push message: its data map and the body of its notification part, if it has one.
struct PushMessage {
    QVariantMap data;
    std::optional<QString> notificationBody;
};

} // namespace olvex
