#pragma once

#include <QString>

#include <optional>

// The JSON text each notification carries and hands back on a tap, and its id.
namespace olvex::notification_payload {

inline const QString newMessageType = QStringLiteral("new_message");
inline const QString missedCallType = QStringLiteral("missed_call");

// {"type":"new_message","conversation_id":…,"message_id":…,"phone_number_id":…}, in this order.
QString newMessage(const QString &conversationId, const std::optional<QString> &messageId = std::nullopt,
    const std::optional<QString> &phoneNumberId = std::nullopt);

// {"type":"missed_call","call_uuid":…}
QString missedCall(const std::optional<QString> &callUuid);

// A stable id in [0, 2^31) for a key, so a later notification of the same key replaces
// the earlier one and can be cancelled by key.
int notificationIdFor(const QString &key);

} // namespace olvex::notification_payload
