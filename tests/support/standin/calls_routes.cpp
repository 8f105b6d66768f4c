// The call history: a few hundred calls for the first demo user, a short list for the
// second, served page by page the way the service pages them.
#include "call_log.h"
#include "large_account.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace olvex::standin {

namespace {

// Whose history it is: the lines its calls went through and the extension its records name.
struct Owner {
    // Order matters: the first line is the fallback in recordCall. Generated calls pick a line by
    // i % size, so the list must not be empty when history() makes any calls.
    QStringList lineNumbers;
    QString extension;
};

struct CallsData {
    QHash<qint64, QJsonArray> calls; // newest first, by user id
    QHash<qint64, Owner> owners; // by user id
    qint64 nextId = 0; // for recorded calls
};

struct Party {
    const char *number;
    const char *name; // nullptr: unknown caller
    qint64 contactId; // 0: not in the address book
};

// The entry "103" is an internal extension without the +1 prefix, so callRecord leaves it
// unformatted. The nullptr names give records whose name is null.
const Party s_parties[] = {
    { "+15550142201", "Jordan Blake", 501 },
    { "+15550142202", "Priya Raman", 502 },
    { "+15550142203", nullptr, 0 },
    { "+15550142204", "Harbor Labs", 504 },
    { "+15550142205", nullptr, 0 },
    { "+15550142206", "Dr. Wen Zhao", 506 },
    { "103", "Casey (ext. 103)", 0 },
    { "+15550142208", "Luis Ortega", 508 },
};

QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString("yyyy-MM-ddTHH:mm:ss.000000Z");
}

// Minutes are not split into hours: 125 gives "2:05" and 3600 gives "60:00".
QString clock(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// What a record says, apart from its owner.
struct CallFacts {
    QString number;
    QJsonValue name; // null: unknown
    qint64 contactId = 0;
    bool inbound = false;
    bool answered = false;
    bool busyOrCancelled = false;
    QDateTime start;
    qint64 duration = 0;
    bool recorded = false;
    QJsonValue notes = {};
    double mos = 4.1;
    QString lineNumber; // the user's own line the call went through
};

// One record in the service's shape.
QJsonObject callRecord(qint64 id, const CallFacts &f, const QString &extension)
{
    const bool inbound = f.inbound;
    const bool answered = f.answered;
    // generatedCall sets a duration on unanswered calls too; it is dropped here so that the end
    // time and the lengths below agree with the outcome.
    const qint64 duration = answered ? f.duration : 0;
    const QJsonValue &name = f.name;
    const QString &number = f.number;
    const QString &lineNumber = f.lineNumber;
    const QDateTime &start = f.start;

    // An answer outranks the busy flag. Otherwise the flag reads "cancelled" for an inbound call
    // and "busy" for an outbound one, and without it both directions are "no_answer".
    QString disposition
        = answered ? "answered" : (f.busyOrCancelled ? (inbound ? "cancelled" : "busy") : "no_answer");
    QString status = answered ? "completed" : (inbound ? "missed" : "failed");
    // The link depends on contactId alone, so a call from recordCall, which leaves it 0, has a
    // null contact even when the party has a name.
    const QJsonValue contact = f.contactId
        ? QJsonValue(QJsonObject { { "id", f.contactId }, { "full_name", name }, { "name", name } })
        : QJsonValue();
    const bool recorded = answered && f.recorded;

    // The uuids are computed from the id, so they stay the same for a given record: id 1000 is 3e8
    // in hex and starts its fusionpbx_uuid with "8f1c03e8". Caller and destination swap with the
    // direction, while remote_number is the other party either way. "+15550142201" is formatted as
    // "(555) 014-2201". Ringing counts as 6 seconds, so an unanswered call ends at start + 6 and
    // an answered one at start + 6 + duration.
    QJsonObject r {
        { "id", id },
        { "fusionpbx_uuid",
            QStringLiteral("8f1c%1-0d4e-4b7a-9c2e-%2")
                .arg(id, 4, 16, QLatin1Char('0'))
                .arg(id * 7919, 12, 16, QLatin1Char('0')) },
        { "call_uuid",
            QStringLiteral("c0a8%1-6f3b-4e21-8d55-%2")
                .arg(id, 4, 16, QLatin1Char('0'))
                .arg(id * 104729, 12, 16, QLatin1Char('0')) },
        { "bridge_uuid",
            answered ? QJsonValue(QStringLiteral("b7%1").arg(id, 6, 16, QLatin1Char('0'))) : QJsonValue() },
        { "caller_id", inbound ? number : lineNumber },
        { "caller_name", inbound ? name : QJsonValue("Harbor Dental") },
        { "destination", inbound ? lineNumber : number },
        { "destination_name", inbound ? QJsonValue() : name },
        { "caller_id_number", inbound ? number : lineNumber },
        { "destination_number", inbound ? lineNumber : number },
        { "remote_number", number },
        { "remote_name", name },
        { "formatted_number",
            number.startsWith("+1") ? QJsonValue(
                QStringLiteral("(%1) %2-%3").arg(number.mid(2, 3), number.mid(5, 3), number.mid(8)))
                                    : QJsonValue(number) },
        { "contact_name", name },
        { "direction", inbound ? "inbound" : "outbound" },
        { "status", status },
        { "disposition", disposition },
        { "hangup_cause",
            answered ? "NORMAL_CLEARING" : (f.busyOrCancelled ? "ORIGINATOR_CANCEL" : "NO_ANSWER") },
        { "start_time", isoUtc(start) },
        { "answer_time", answered ? QJsonValue(isoUtc(start.addSecs(6))) : QJsonValue() },
        { "end_time", isoUtc(start.addSecs(6 + duration)) },
        { "created_at", isoUtc(start.addSecs(6 + duration + 2)) },
        { "duration", duration },
        { "billsec", answered ? duration : 0 },
        { "duration_formatted", answered ? clock(duration) : "0:00" },
        { "has_recording", recorded },
        { "recording_id", recorded ? QJsonValue(9000 + id) : QJsonValue() },
        { "recording_url",
            recorded ? QJsonValue(QStringLiteral("/api/v1/mobile/recordings/%1").arg(9000 + id))
                     : QJsonValue() },
        { "notes", f.notes },
        { "metadata", QJsonObject { { "codec", "opus" }, { "mos", f.mos } } },
        { "extension", QJsonObject { { "extension_number", extension } } },
        { "contact", contact },
    };
    return r;
}

// `i` makes the generated history vary like real traffic.
CallFacts generatedCall(int i, const QDateTime &start, const QStringList &lines)
{
    // The i / 3 term shifts the walk through the table: i = 0, 1, 2, 3 pick entries 0, 5, 2, 0.
    const Party &party = s_parties[(i * 5 + i / 3) % std::size(s_parties)];
    // Ten calls in a row cover the remainders 0 to 9 once, giving two missed, one busy or
    // cancelled and seven answered. For i = 6 the remainder is 2 and the call inbound, so it shows
    // as cancelled; i = 16 is outbound and shows as busy.
    const int kind = (i * 7) % 10; // 0-1 missed, 2 busy/cancelled, rest answered
    return { .number = QString::fromLatin1(party.number),
        .name = party.name ? QJsonValue(QString::fromLatin1(party.name)) : QJsonValue(),
        .contactId = party.contactId,
        .inbound = i % 3 != 1,
        .answered = kind > 2,
        .busyOrCancelled = kind == 2,
        .start = start,
        .duration = 15 + (i * 37) % 900,
        .recorded = i % 4 == 0,
        .notes = i % 17 == 0 ? QJsonValue("Asked for a call back after 3 pm") : QJsonValue(),
        .mos = 4.1 + (i % 4) / 10.0,
        .lineNumber = lines.at(i % lines.size()) };
}

// Builds the list newest first, with ids falling along with the start times: history(1000, 230,
// ...) runs from id 1229 down to 1000.
QJsonArray history(qint64 firstId, int count, const Owner &owner)
{
    QJsonArray calls;
    QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-600);
    // Drops the seconds, so the newest call starts on a full minute.
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    for (int i = 0; i < count; ++i) {
        calls.append(
            callRecord(firstId + count - 1 - i, generatedCall(i, start, owner.lineNumbers), owner.extension));
        // The gap lies between 1800 and 21799 seconds, so start times strictly decrease and the
        // newest-first order holds.
        start = start.addSecs(-(1800 + (i * 2741) % 20000)); // a few calls a day, going back months
    }
    return calls;
}

} // namespace

void recordCall(Standin &standin, qint64 userId, const FinishedCall &call)
{
    auto &data = standin.data<CallsData>();
    const Owner owner = data.owners.value(userId);
    // Fields not named here keep their defaults: no contact, no recording, no notes and a mos of
    // 4.1.
    const CallFacts facts { .number = call.remoteNumber,
        .name = call.remoteName.isEmpty() ? QJsonValue() : QJsonValue(call.remoteName),
        .inbound = call.inbound,
        .answered = call.answered,
        .busyOrCancelled = call.busy,
        .start = call.start,
        .duration = call.durationSeconds,
        .lineNumber = call.lineNumber.isEmpty() ? owner.lineNumbers.value(0) : call.lineNumber };
    // Prepending keeps the order by time of recording; call.start is not compared with the entries
    // already there.
    data.calls[userId].prepend(callRecord(data.nextId++, facts, owner.extension));
}

// Replaces the user's history, including calls added by recordCall, and needs an owner entry with
// a line. The counter then moves past the block used: from 6000, a count of 1000 takes ids 6000 to
// 6999 and leaves 7000 for the next call.
void growCallHistory(Standin &standin, qint64 userId, int count)
{
    auto &data = standin.data<CallsData>();
    data.calls.insert(userId, history(data.nextId, count, data.owners.value(userId)));
    data.nextId += count;
}

static StandinRoutes callsRoutes([](Standin &standin) {
    auto &data = standin.data<CallsData>();
    // The same lines as the user's messaging lines, so that each line has calls of its own.
    data.owners.insert(1, { { "+15550107000", "+15550108000", "+15550109000" }, "101" });
    // Owners go in before the histories, because history() reads their lines and extension.
    data.owners.insert(2, { { "+15550111000" }, "102" });
    data.calls.insert(1, history(1000, 230, data.owners.value(1)));
    data.calls.insert(2, history(5000, 12, data.owners.value(2)));
    data.nextId = 6000; // past every generated record

    standin.userRoute(
        "GET", "/api/v1/calls-management/recent", [](Standin &s, const Request &r, DemoUser &user) {
            const QJsonArray all = s.data<CallsData>().calls.value(user.id);
            const qint64 page = std::max<qint64>(1, r.queryValue("page").value_or("1").toLongLong());
            // Text that is not a number converts to 0, so it ends up as 1 here, and likewise for
            // the page above.
            const qint64 perPage
                = std::clamp<qint64>(r.queryValue("per_page").value_or("15").toLongLong(), 1, 100);
            const qint64 total = all.size();
            // Rounds up: 230 calls at 15 per page give 244 / 15 = 16 pages, the last with 5 rows.
            // An empty history still reports one page.
            const qint64 lastPage = std::max<qint64>(1, (total + perPage - 1) / perPage);
            QJsonArray rows;
            // A page past the end starts at or beyond total, so the loop does not run and the
            // answer is an empty list with has_more false.
            for (qint64 i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
                rows.append(all.at(i));
            return Reply::json(QJsonObject { { "data", rows },
                { "meta",
                    QJsonObject { { "current_page", page }, { "last_page", lastPage },
                        { "per_page", perPage }, { "total", total }, { "has_more", page < lastPage } } } });
        });
});

} // namespace olvex::standin
