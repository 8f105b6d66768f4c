/*
 * Turns the service's JSON for one call into a CallRecord and back, and derives the values the
 * history views show. fromJson reads each key through a FieldReader, which treats null as absent
 * and fails the whole record on a wrong type; dates try a fast fixed-layout parser before the
 * general one. The derived methods work from the stored fields at each call and cache nothing,
 * several of them by taking the first usable value in a set order. A new field belongs in reading,
 * writing, text form and hash alike.
 */
#include "call_record.h"

#include "core/json/json_reader.h"
#include "core/utils/relative_time.h"
#include "features/messaging/domain/entities/text_form.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace olvex {

namespace {

// Returns the first field that holds a value, even an empty string, since only presence is tested.
// The result refers to the caller's own field or to the static empty optional, so no string is
// copied and the reference outlives the call.
const std::optional<QString> &firstPresent(std::initializer_list<const std::optional<QString> *> fields)
{
    static const std::optional<QString> none;
    for (const auto *field : fields) {
        if (*field)
            return *field;
    }
    return none;
}

// The number written by `count` ASCII digits at `pos`, or -1.
int digitsAt(const QString &t, qsizetype pos, qsizetype count)
{
    // The caller must have checked the length, as nothing here guards pos + count against the end
    // of the text. At most nine digits are asked for, and 999999999 still fits an int.
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The service's own form, "2024-06-15T10:00:00.000000Z", read without the general ISO
// parser (which took a quarter of a page's reading time); anything else goes to that one.
std::optional<QDateTime> serviceUtcDate(const QString &t)
{
    const qsizetype n = t.size();
    // The length test comes first so that the fixed positions after it exist. Without a fraction
    // the text has 20 characters; with one it has 22 to 30, that is one to nine digits. A length
    // of 21 is refused because it would be a point with no digit.
    if (n < 20 || n > 30 || t[n - 1] != u'Z' || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':'
        || t[16] != u':' || (n > 20 && (n == 21 || t[19] != u'.')) || (n == 20 && t[19] != u'Z'))
        return std::nullopt;
    const int fields[] = { digitsAt(t, 0, 4), digitsAt(t, 5, 2), digitsAt(t, 8, 2), digitsAt(t, 11, 2),
        digitsAt(t, 14, 2), digitsAt(t, 17, 2), n > 20 ? digitsAt(t, 20, n - 21) : 0 };
    if (std::any_of(std::begin(fields), std::end(fields), [](int v) { return v < 0; }))
        return std::nullopt;
    int ms = 0; // the first three fraction digits; the rest are dropped, as the ISO parser does
    // Short fractions are padded with zeros: for a fraction of ".5" n is 22, so only index 20 lies
    // before the Z and ms goes 5, 50, 500, while ".123456" gives 123.
    for (qsizetype i = 0; i < 3; ++i)
        ms = ms * 10 + (20 + i < n - 1 ? t[20 + i].unicode() - u'0' : 0);
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5], ms);
    // Digits alone do not make a date: month 13 or second 60 ends here and leaves the text to
    // json::parseDate.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// Reads one record's fields with one lookup each and no key allocation: a history page
// holds thousands of records, and the generic readers' double lookups dominated.
class FieldReader {
public:
    explicit FieldReader(const QJsonObject &json)
        : m_json(json)
    {
    }

    // Gives none for an absent or null key and fails for any type other than text; an empty string
    // is kept as a present value. The other typed readers follow the same pattern.
    std::optional<QString> text(QLatin1String key) const
    {
        const auto v = at(key);
        if (!v)
            return std::nullopt;
        if (!v->isString())
            wrongType(key, "a string");
        return v->toString();
    }
    std::optional<qint64> integer(QLatin1String key) const
    {
        const auto v = at(key);
        if (!v)
            return std::nullopt;
        const double d = v->toDouble();
        if (!v->isDouble() || !std::isfinite(d) || std::fabs(d) > 9.0e15)
            wrongType(key, "a number");
        // Fractions are cut towards zero, so 12.7 becomes 12 and -12.7 becomes -12.
        return static_cast<qint64>(std::trunc(d));
    }
    std::optional<bool> boolean(QLatin1String key) const
    {
        const auto v = at(key);
        if (!v)
            return std::nullopt;
        if (!v->isBool())
            wrongType(key, "a boolean");
        return v->toBool();
    }
    std::optional<QDateTime> date(QLatin1String key) const
    {
        const auto t = text(key);
        if (!t)
            return std::nullopt;
        // None from the fast parser means only that the layout differs or a part is out of range;
        // the field fails once json::parseDate gives none too.
        if (auto date = serviceUtcDate(*t))
            return date;
        if (auto date = json::parseDate(*t))
            return date;
        json::fail(QStringLiteral("'%1' is not a date: %2").arg(key, *t));
    }
    std::optional<QJsonObject> object(QLatin1String key) const
    {
        const auto v = at(key);
        if (!v)
            return std::nullopt;
        if (!v->isObject())
            wrongType(key, "an object");
        return v->toObject();
    }
    // Makes an optional field mandatory: fails when the reader found the key absent or null. An
    // empty string passes, so "direction" may be empty.
    template <class T> static T required(QLatin1String key, std::optional<T> value)
    {
        if (!value)
            json::fail(QStringLiteral("'%1' is required").arg(key));
        return std::move(*value);
    }

private:
    // The value in place (no copy of it is made); none when absent or null.
    std::optional<QJsonValueConstRef> at(QLatin1String key) const
    {
        const auto it = m_json.constFind(key);
        if (it == m_json.constEnd() || it.value().isNull())
            return std::nullopt;
        return it.value();
    }
    // Must not return: the readers convert the value right after calling it and would otherwise
    // accept a wrong type as a default value.
    [[noreturn]] static void wrongType(QLatin1String key, const char *expected)
    {
        json::fail(QStringLiteral("'%1' must be %2").arg(key, QLatin1String(expected)));
    }

    // A reference, not a copy: the object must outlive the reader, so never build one from a
    // temporary.
    const QJsonObject &m_json;
};

// An absent value gets a fixed hash derived from the seed. The using declaration is needed because
// olvex::qHash hides Qt's global overloads, and argument-dependent lookup finds none for a plain
// qint64.
template <class T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    using ::qHash;
    return value ? qHash(*value, seed) : seed ^ 0x5bd1e995u;
}

} // namespace

// The first bad field throws, so the caller gets a whole record or none. Keys not named here are
// ignored.
CallRecord CallRecord::fromJson(const QJsonObject &json)
{
    const FieldReader f(json);
    using L = QLatin1String;
    CallRecord r;
    r.id = FieldReader::required(L("id"), f.integer(L("id")));
    r.fusionpbxUuid = f.text(L("fusionpbx_uuid"));
    r.callUuid = f.text(L("call_uuid"));
    r.bridgeUuid = f.text(L("bridge_uuid"));
    r.callerId = f.text(L("caller_id"));
    r.callerName = f.text(L("caller_name"));
    r.destination = f.text(L("destination"));
    r.destinationName = f.text(L("destination_name"));
    r.remoteNumber = f.text(L("remote_number"));
    r.remoteName = f.text(L("remote_name"));
    r.phoneNumber = f.text(L("phone_number"));
    r.formattedNumber = f.text(L("formatted_number"));
    r.callerIdNumber = f.text(L("caller_id_number"));
    r.destinationNumber = f.text(L("destination_number"));
    r.contactName = f.text(L("contact_name"));
    r.direction = FieldReader::required(L("direction"), f.text(L("direction")));
    r.status = f.text(L("status"));
    r.disposition = f.text(L("disposition"));
    r.hangupCause = f.text(L("hangup_cause"));
    r.startTime = f.date(L("start_time"));
    r.answerTime = f.date(L("answer_time"));
    r.endTime = f.date(L("end_time"));
    r.createdAt = f.date(L("created_at"));
    r.relativeTime = f.text(L("relative_time"));
    r.duration = f.integer(L("duration"));
    r.billsec = f.integer(L("billsec"));
    r.durationFormatted = f.text(L("duration_formatted"));
    r.formattedDurationStr = f.text(L("formatted_duration"));
    // The one optional key with a default: absent or null reads as false, and toJson then writes
    // false rather than null.
    r.hasRecording = f.boolean(L("has_recording")).value_or(false);
    r.recordingId = f.integer(L("recording_id"));
    r.recordingUrl = f.text(L("recording_url"));
    r.notes = f.text(L("notes"));
    r.metadata = f.object(L("metadata"));
    r.extension = f.object(L("extension"));
    r.contact = f.object(L("contact"));
    return r;
}

QJsonObject CallRecord::toJson() const
{
    using json::toJson;
    // An absent object becomes JSON null, which FieldReader::at reads back as absent.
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

// The labels are member names, not JSON keys: the value read from "formatted_duration" shows as
// formattedDurationStr.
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
    // A disposition that is present settles the matter alone: with disposition "answered" and
    // status "missed" the call is not missed. The status counts only when there is no disposition,
    // and the two accept slightly different words.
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
    // Any direction other than "inbound" takes the outbound order. A present but empty
    // remoteNumber still wins over the fields after it, because firstPresent does not look at the
    // content.
    const auto &number = isInbound()
        ? firstPresent({ &remoteNumber, &callerId, &callerIdNumber, &phoneNumber })
        : firstPresent({ &remoteNumber, &destination, &destinationNumber, &phoneNumber });
    return number.value_or(QString());
}

QString CallRecord::displayName() const
{
    QStringList candidates;
    // QJsonValue::toString gives an empty string for a missing or non-text name, and the loop
    // below passes over it: a contact with full_name "" and name "Ann" gives "Ann".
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
    // No name was found, so a number stands in; the result is empty when no number is known
    // either.
    return formattedNumber ? *formattedNumber : effectivePhoneNumber();
}

QString CallRecord::formattedDuration() const
{
    if (durationFormatted && !durationFormatted->isEmpty())
        return *durationFormatted;
    if (formattedDurationStr && !formattedDurationStr->isEmpty())
        return *formattedDurationStr;
    // A zero duration gives an empty text, the same as an unknown one, instead of a time of zero.
    if (!duration || *duration == 0)
        return QString();
    return minutesSecondsText(*duration);
}

QString CallRecord::timeAgo(const QDateTime &now) const
{
    // Both branches are members of the same type, so the reference binds to one of them without a
    // copy.
    const std::optional<QDateTime> &from = startTime ? startTime : createdAt;
    if (!from)
        return QString();
    return timeAgoText(*from, now);
}

size_t qHash(const CallRecord &r, size_t seed)
{
    using ::qHash;
    // Each step folds one field into the running seed, so order matters, and a value moved from
    // callerId to callerName normally changes the hash. The fields are grouped by type because one
    // loop can only walk one pointer type.
    QtPrivate::QHashCombine combine;
    for (const auto *text : { &r.fusionpbxUuid, &r.callUuid, &r.bridgeUuid, &r.callerId, &r.callerName,
             &r.destination, &r.destinationName, &r.remoteNumber, &r.remoteName, &r.phoneNumber,
             &r.formattedNumber, &r.callerIdNumber, &r.destinationNumber, &r.contactName, &r.status,
             &r.disposition, &r.hangupCause, &r.relativeTime, &r.durationFormatted, &r.formattedDurationStr,
             &r.recordingUrl, &r.notes })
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
