/*
 * Converts a phone line between server JSON and its struct, and prints it as labelled text. The
 * reading and writing methods use the same snake_case keys, so a renamed key must change in both.
 * The text form uses the member names instead.
 */
#include "phone_number.h"

#include "core/json/json_reader.h"
#include "text_form.h"

namespace olvex {

// The id and both forms of the number are required. Counts fall back to 0 and the activity flag to
// false, so a line without them reads as one with nothing new.
PhoneNumber PhoneNumber::fromJson(const QJsonObject &json)
{
    using namespace json;
    PhoneNumber p;
    p.id = requireInt(json, QStringLiteral("id"));
    p.number = requireString(json, QStringLiteral("number"));
    p.formattedNumber = requireString(json, QStringLiteral("formatted_number"));
    p.unreadMessagesCount = optionalInt(json, QStringLiteral("unread_messages_count")).value_or(0);
    p.missedCallsCount = optionalInt(json, QStringLiteral("missed_calls_count")).value_or(0);
    // Stays optional, so a line with no known activity date is not given a made-up one.
    p.lastActivityAt = optionalDate(json, QStringLiteral("last_activity_at"));
    p.hasActivity = optionalBool(json, QStringLiteral("has_activity")).value_or(false);
    return p;
}

QJsonObject PhoneNumber::toJson() const
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("number"), number },
        { QStringLiteral("formatted_number"), formattedNumber },
        { QStringLiteral("unread_messages_count"), unreadMessagesCount },
        { QStringLiteral("missed_calls_count"), missedCallsCount },
        { QStringLiteral("last_activity_at"), json::toJson(lastActivityAt) },
        { QStringLiteral("has_activity"), hasActivity },
    };
}

QString PhoneNumber::toString() const
{
    return TextForm("PhoneNumber")
        .add("id", id)
        .add("number", number)
        .add("formattedNumber", formattedNumber)
        .add("unreadMessagesCount", unreadMessagesCount)
        .add("missedCallsCount", missedCallsCount)
        .add("lastActivityAt", lastActivityAt)
        .add("hasActivity", hasActivity)
        .done();
}

} // namespace olvex
