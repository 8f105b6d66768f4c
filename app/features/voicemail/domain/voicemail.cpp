#include "voicemail.h"

#include "core/json/json_reader.h"
#include "core/utils/relative_time.h"

#include <QJsonArray>

namespace olvex {

using namespace json;

Voicemail Voicemail::fromJson(const QJsonObject &json)
{
    Voicemail v;
    v.id = requireInt(json, QStringLiteral("id"));
    v.callerNumber = optionalString(json, QStringLiteral("caller_number"));
    v.callerName = optionalString(json, QStringLiteral("caller_name"));
    v.duration = requireInt(json, QStringLiteral("duration"));
    v.isRead = optionalBool(json, QStringLiteral("is_read")).value_or(false);
    v.transcription = optionalString(json, QStringLiteral("transcription"));
    v.createdAt = optionalDate(json, QStringLiteral("created_at"));
    return v;
}

QJsonObject Voicemail::toJson() const
{
    return {
        { "id", id },
        { "caller_number", json::toJson(callerNumber) },
        { "caller_name", json::toJson(callerName) },
        { "duration", duration },
        { "is_read", isRead },
        { "transcription", json::toJson(transcription) },
        { "created_at", json::toJson(createdAt) },
    };
}

QString Voicemail::toString() const
{
    const auto text = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); };
    return QStringLiteral("Voicemail(id: %1, callerNumber: %2, callerName: %3, duration: %4, isRead: %5, "
                          "transcription: %6, createdAt: %7)")
        .arg(id)
        .arg(text(callerNumber), text(callerName))
        .arg(duration)
        .arg(isRead ? QStringLiteral("true") : QStringLiteral("false"), text(transcription),
            createdAt ? dateText(*createdAt) : QStringLiteral("null"));
}

QString Voicemail::displayName() const
{
    if (callerName && !callerName->isEmpty())
        return *callerName;
    if (callerNumber)
        return *callerNumber;
    return QStringLiteral("Unknown");
}

QString Voicemail::shortDuration() const
{
    return minutesSecondsText(duration);
}

QString Voicemail::timeAgo(const QDateTime &now) const
{
    return createdAt ? timeAgoText(*createdAt, now) : QString();
}

VoicemailsMeta VoicemailsMeta::fromJson(const QJsonObject &json)
{
    VoicemailsMeta m;
    m.currentPage = optionalInt(json, QStringLiteral("current_page")).value_or(m.currentPage);
    m.perPage = optionalInt(json, QStringLiteral("per_page")).value_or(m.perPage);
    m.lastPage = optionalInt(json, QStringLiteral("last_page")).value_or(m.lastPage);
    m.total = optionalInt(json, QStringLiteral("total")).value_or(m.total);
    m.unreadCount = optionalInt(json, QStringLiteral("unread_count")).value_or(m.unreadCount);
    return m;
}

QJsonObject VoicemailsMeta::toJson() const
{
    return { { "current_page", currentPage }, { "per_page", perPage }, { "last_page", lastPage },
        { "total", total }, { "unread_count", unreadCount } };
}

VoicemailsResponse VoicemailsResponse::fromJson(const QJsonObject &json)
{
    VoicemailsResponse r;
    r.data = requireList(json, QStringLiteral("data"),
        [](const QJsonValue &v) { return Voicemail::fromJson(asObject(v, QStringLiteral("data[]"))); });
    r.meta = VoicemailsMeta::fromJson(requireObject(json, QStringLiteral("meta")));
    return r;
}

QJsonObject VoicemailsResponse::toJson() const
{
    QJsonArray rows;
    for (const Voicemail &v : data)
        rows.append(v.toJson());
    return { { "data", rows }, { "meta", meta.toJson() } };
}

QString statusText(VoicemailFilter filter)
{
    return filter == VoicemailFilter::Unread ? QStringLiteral("unread") : QStringLiteral("all");
}

} // namespace olvex
