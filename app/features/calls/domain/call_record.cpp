#include "call_record.h"

#include "core/json/json_reader.h"
#include "features/messaging/domain/entities/text_form.h"

#include <QHashFunctions>

#include <initializer_list>

namespace olvex {

namespace {

const std::optional<QString> &firstPresent(std::initializer_list<const std::optional<QString> *> fields)
{
    static const std::optional<QString> none;
    for (const auto *field : fields) {
        if (*field)
            return *field;
    }
    return none;
}

template <class T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    using ::qHash;
    return value ? qHash(*value, seed) : seed ^ 0x5bd1e995u;
}

} // namespace

CallRecord CallRecord::fromJson(const QJsonObject &json)
{
    using namespace json;
    const auto text = [&](const char *key) { return optionalString(json, QString::fromLatin1(key)); };
    const auto date = [&](const char *key) { return optionalDate(json, QString::fromLatin1(key)); };
    const auto integer = [&](const char *key) { return optionalInt(json, QString::fromLatin1(key)); };
    const auto object = [&](const char *key) { return optionalObject(json, QString::fromLatin1(key)); };

    CallRecord r;
    r.id = requireInt(json, QStringLiteral("id"));
    r.fusionpbxUuid = text("fusionpbx_uuid");
    r.callUuid = text("call_uuid");
    r.bridgeUuid = text("bridge_uuid");
    r.callerId = text("caller_id");
    r.callerName = text("caller_name");
    r.destination = text("destination");
    r.destinationName = text("destination_name");
    r.remoteNumber = text("remote_number");
    r.remoteName = text("remote_name");
    r.phoneNumber = text("phone_number");
    r.formattedNumber = text("formatted_number");
    r.callerIdNumber = text("caller_id_number");
    r.destinationNumber = text("destination_number");
    r.contactName = text("contact_name");
    r.direction = requireString(json, QStringLiteral("direction"));
    r.status = text("status");
    r.disposition = text("disposition");
    r.hangupCause = text("hangup_cause");
    r.startTime = date("start_time");
    r.answerTime = date("answer_time");
    r.endTime = date("end_time");
    r.createdAt = date("created_at");
    r.relativeTime = text("relative_time");
    r.duration = integer("duration");
    r.billsec = integer("billsec");
    r.durationFormatted = text("duration_formatted");
    r.formattedDurationStr = text("formatted_duration");
    r.hasRecording = optionalBool(json, QStringLiteral("has_recording")).value_or(false);
    r.recordingId = integer("recording_id");
    r.recordingUrl = text("recording_url");
    r.notes = text("notes");
    r.metadata = object("metadata");
    r.extension = object("extension");
    r.contact = object("contact");
    return r;
}

QJsonObject CallRecord::toJson() const
{
    using json::toJson;
    const auto object = [](const std::optional<QJsonObject> &o) { return o ? QJsonValue(*o) : QJsonValue(); };
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("fusionpbx_uuid"), toJson(fusionpbxUuid) },
        { QStringLiteral("call_uuid"), toJson(callUuid) },
        { QStringLiteral("bridge_uuid"), toJson(bridgeUuid) },
        { QStringLiteral("caller_id"), toJson(callerId) },
        { QStringLiteral("caller_name"), toJson(callerName) },
        { QStringLiteral("destination"), toJson(destination) },
        { QStringLiteral("destination_name"), toJson(destinationName) },
        { QStringLiteral("remote_number"), toJson(remoteNumber) },
        { QStringLiteral("remote_name"), toJson(remoteName) },
        { QStringLiteral("phone_number"), toJson(phoneNumber) },
        { QStringLiteral("formatted_number"), toJson(formattedNumber) },
        { QStringLiteral("caller_id_number"), toJson(callerIdNumber) },
        { QStringLiteral("destination_number"), toJson(destinationNumber) },
        { QStringLiteral("contact_name"), toJson(contactName) },
        { QStringLiteral("direction"), direction },
        { QStringLiteral("status"), toJson(status) },
        { QStringLiteral("disposition"), toJson(disposition) },
        { QStringLiteral("hangup_cause"), toJson(hangupCause) },
        { QStringLiteral("start_time"), toJson(startTime) },
        { QStringLiteral("answer_time"), toJson(answerTime) },
        { QStringLiteral("end_time"), toJson(endTime) },
        { QStringLiteral("created_at"), toJson(createdAt) },
        { QStringLiteral("relative_time"), toJson(relativeTime) },
        { QStringLiteral("duration"), toJson(duration) },
        { QStringLiteral("billsec"), toJson(billsec) },
        { QStringLiteral("duration_formatted"), toJson(durationFormatted) },
        { QStringLiteral("formatted_duration"), toJson(formattedDurationStr) },
        { QStringLiteral("has_recording"), hasRecording },
        { QStringLiteral("recording_id"), toJson(recordingId) },
        { QStringLiteral("recording_url"), toJson(recordingUrl) },
        { QStringLiteral("notes"), toJson(notes) },
        { QStringLiteral("metadata"), object(metadata) },
        { QStringLiteral("extension"), object(extension) },
        { QStringLiteral("contact"), object(contact) },
    };
}

QString CallRecord::toString() const
{
    return TextForm("CallRecord")
        .add("id", id)
        .add("fusionpbxUuid", fusionpbxUuid)
        .add("callUuid", callUuid)
        .add("bridgeUuid", bridgeUuid)
        .add("callerId", callerId)
        .add("callerName", callerName)
        .add("destination", destination)
        .add("destinationName", destinationName)
        .add("remoteNumber", remoteNumber)
        .add("remoteName", remoteName)
        .add("phoneNumber", phoneNumber)
        .add("formattedNumber", formattedNumber)
        .add("callerIdNumber", callerIdNumber)
        .add("destinationNumber", destinationNumber)
        .add("contactName", contactName)
        .add("direction", direction)
        .add("status", status)
        .add("disposition", disposition)
        .add("hangupCause", hangupCause)
        .add("startTime", startTime)
        .add("answerTime", answerTime)
        .add("endTime", endTime)
        .add("createdAt", createdAt)
        .add("relativeTime", relativeTime)
        .add("duration", duration)
        .add("billsec", billsec)
        .add("durationFormatted", durationFormatted)
        .add("formattedDurationStr", formattedDurationStr)
        .add("hasRecording", hasRecording)
        .add("recordingId", recordingId)
        .add("recordingUrl", recordingUrl)
        .add("notes", notes)
        .add("metadata", metadata)
        .add("extension", extension)
        .add("contact", contact)
        .done();
}

bool CallRecord::isMissed() const
{
    if (!isInbound())
        return false;
    if (disposition) {
        return *disposition == QLatin1String("no_answer") || *disposition == QLatin1String("missed")
            || *disposition == QLatin1String("cancelled");
    }
    if (status) {
        return *status == QLatin1String("missed") || *status == QLatin1String("no_answer")
            || *status == QLatin1String("no-answer");
    }
    return false;
}

QString CallRecord::effectivePhoneNumber() const
{
    const auto &number = isInbound() ? firstPresent({ &remoteNumber, &callerId, &callerIdNumber, &phoneNumber })
                                     : firstPresent({ &remoteNumber, &destination, &destinationNumber, &phoneNumber });
    return number.value_or(QString());
}

QString CallRecord::displayName() const
{
    QStringList candidates;
    if (contact) {
        candidates << contact->value(QStringLiteral("full_name")).toString()
                   << contact->value(QStringLiteral("name")).toString();
    }
    candidates << remoteName.value_or(QString());
    candidates << (isInbound() ? callerName : destinationName).value_or(QString());
    candidates << contactName.value_or(QString());
    for (const QString &name : std::as_const(candidates)) {
        if (!name.isEmpty())
            return name;
    }
    return formattedNumber ? *formattedNumber : effectivePhoneNumber();
}

QString CallRecord::formattedDuration() const
{
    if (durationFormatted && !durationFormatted->isEmpty())
        return *durationFormatted;
    if (formattedDurationStr && !formattedDurationStr->isEmpty())
        return *formattedDurationStr;
    if (!duration || *duration == 0)
        return QString();
    const qint64 minutes = *duration / 60;
    const qint64 seconds = *duration % 60;
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(seconds);
    return QStringLiteral("%1s").arg(seconds);
}

QString CallRecord::timeAgo(const QDateTime &now) const
{
    const std::optional<QDateTime> &from = startTime ? startTime : createdAt;
    if (!from)
        return QString();
    const qint64 elapsedMs = from->msecsTo(now);
    const qint64 minutes = elapsedMs / 60000;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (days > 365)
        return QStringLiteral("%1y ago").arg(days / 365);
    if (days > 30)
        return QStringLiteral("%1mo ago").arg(days / 30);
    if (days > 7)
        return QStringLiteral("%1w ago").arg(days / 7);
    if (days > 0)
        return QStringLiteral("%1d ago").arg(days);
    if (hours > 0)
        return QStringLiteral("%1h ago").arg(hours);
    if (minutes > 0)
        return QStringLiteral("%1m ago").arg(minutes);
    return QStringLiteral("Just now");
}

size_t qHash(const CallRecord &r, size_t seed)
{
    using ::qHash;
    QtPrivate::QHashCombine combine;
    for (const auto *text : { &r.fusionpbxUuid, &r.callUuid, &r.bridgeUuid, &r.callerId, &r.callerName, &r.destination,
             &r.destinationName, &r.remoteNumber, &r.remoteName, &r.phoneNumber, &r.formattedNumber, &r.callerIdNumber,
             &r.destinationNumber, &r.contactName, &r.status, &r.disposition, &r.hangupCause, &r.relativeTime,
             &r.durationFormatted, &r.formattedDurationStr, &r.recordingUrl, &r.notes })
        seed = combine(seed, hashOptional(*text, 0));
    for (const auto *date : { &r.startTime, &r.answerTime, &r.endTime, &r.createdAt })
        seed = combine(seed, hashOptional(*date, 0));
    for (const auto *number : { &r.duration, &r.billsec, &r.recordingId })
        seed = combine(seed, hashOptional(*number, 0));
    for (const auto *object : { &r.metadata, &r.extension, &r.contact })
        seed = combine(seed, hashOptional(*object, 0));
    seed = combine(seed, qHash(r.id));
    seed = combine(seed, qHash(r.direction));
    return combine(seed, qHash(r.hasRecording));
}

} // namespace olvex
