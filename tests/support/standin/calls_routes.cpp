// The call history: a few hundred calls for the first demo user, a short list for the
// second, served page by page the way the service pages them.
#include "standin.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace olvex::standin {

namespace {

struct CallsData {
    QHash<qint64, QJsonArray> calls; // newest first, by user id
};

struct Party {
    const char *number;
    const char *name; // nullptr: unknown caller
    qint64 contactId; // 0: not in the address book
};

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

QString isoUtc(const QDateTime &t) { return t.toUTC().toString("yyyy-MM-ddTHH:mm:ss.000000Z"); }

QString clock(qint64 seconds) { return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')); }

// One record in the service's shape. `i` makes it vary like real traffic.
QJsonObject callRecord(qint64 id, int i, const QDateTime &start, const QString &lineNumber, const QString &extension)
{
    const Party &party = s_parties[(i * 5 + i / 3) % std::size(s_parties)];
    const bool inbound = i % 3 != 1;
    const int kind = (i * 7) % 10; // 0-1 missed, 2 busy/cancelled, rest answered
    const bool answered = kind > 2;
    const qint64 duration = answered ? 15 + (i * 37) % 900 : 0;
    const QJsonValue name = party.name ? QJsonValue(QString::fromLatin1(party.name)) : QJsonValue();
    const QString number = QString::fromLatin1(party.number);

    QString disposition = answered ? "answered" : (kind == 2 ? (inbound ? "cancelled" : "busy") : "no_answer");
    QString status = answered ? "completed" : (inbound ? "missed" : "failed");
    const QJsonValue contact = party.contactId
        ? QJsonValue(QJsonObject { { "id", party.contactId }, { "full_name", name }, { "name", name } })
        : QJsonValue();

    QJsonObject r {
        { "id", id },
        { "fusionpbx_uuid", QStringLiteral("8f1c%1-0d4e-4b7a-9c2e-%2").arg(id, 4, 16, QLatin1Char('0')).arg(id * 7919, 12, 16, QLatin1Char('0')) },
        { "call_uuid", QStringLiteral("c0a8%1-6f3b-4e21-8d55-%2").arg(id, 4, 16, QLatin1Char('0')).arg(id * 104729, 12, 16, QLatin1Char('0')) },
        { "bridge_uuid", answered ? QJsonValue(QStringLiteral("b7%1").arg(id, 6, 16, QLatin1Char('0'))) : QJsonValue() },
        { "caller_id", inbound ? number : lineNumber },
        { "caller_name", inbound ? name : QJsonValue("Harbor Dental") },
        { "destination", inbound ? lineNumber : number },
        { "destination_name", inbound ? QJsonValue() : name },
        { "remote_number", number },
        { "remote_name", name },
        { "formatted_number", number.startsWith("+1") ? QJsonValue(QStringLiteral("(%1) %2-%3").arg(number.mid(2, 3), number.mid(5, 3), number.mid(8))) : QJsonValue(number) },
        { "contact_name", name },
        { "direction", inbound ? "inbound" : "outbound" },
        { "status", status },
        { "disposition", disposition },
        { "hangup_cause", answered ? "NORMAL_CLEARING" : (kind == 2 ? "ORIGINATOR_CANCEL" : "NO_ANSWER") },
        { "start_time", isoUtc(start) },
        { "answer_time", answered ? QJsonValue(isoUtc(start.addSecs(6))) : QJsonValue() },
        { "end_time", isoUtc(start.addSecs(6 + duration)) },
        { "created_at", isoUtc(start.addSecs(6 + duration + 2)) },
        { "duration", duration },
        { "billsec", answered ? duration : 0 },
        { "duration_formatted", answered ? clock(duration) : "0:00" },
        { "has_recording", answered && i % 4 == 0 },
        { "recording_id", answered && i % 4 == 0 ? QJsonValue(9000 + id) : QJsonValue() },
        { "recording_url", answered && i % 4 == 0 ? QJsonValue(QStringLiteral("/api/v1/mobile/recordings/%1").arg(9000 + id)) : QJsonValue() },
        { "notes", i % 17 == 0 ? QJsonValue("Asked for a call back after 3 pm") : QJsonValue() },
        { "metadata", QJsonObject { { "codec", "opus" }, { "mos", 4.1 + (i % 4) / 10.0 } } },
        { "extension", QJsonObject { { "extension_number", extension } } },
        { "contact", contact },
    };
    return r;
}

QJsonArray history(qint64 firstId, int count, const QString &lineNumber, const QString &extension)
{
    QJsonArray calls;
    QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-600);
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    for (int i = 0; i < count; ++i) {
        calls.append(callRecord(firstId + count - 1 - i, i, start, lineNumber, extension));
        start = start.addSecs(-(1800 + (i * 2741) % 20000)); // a few calls a day, going back months
    }
    return calls;
}

} // namespace

static StandinRoutes callsRoutes([](Standin &standin) {
    auto &data = standin.data<CallsData>();
    data.calls.insert(1, history(1000, 230, "+15550107000", "101"));
    data.calls.insert(2, history(5000, 12, "+15550111000", "102"));

    standin.userRoute("GET", "/api/v1/calls-management/recent", [](Standin &s, const Request &r, DemoUser &user) {
        const QJsonArray all = s.data<CallsData>().calls.value(user.id);
        const qint64 page = std::max<qint64>(1, r.queryValue("page").value_or("1").toLongLong());
        const qint64 perPage = std::clamp<qint64>(r.queryValue("per_page").value_or("15").toLongLong(), 1, 100);
        const qint64 total = all.size();
        const qint64 lastPage = std::max<qint64>(1, (total + perPage - 1) / perPage);
        QJsonArray rows;
        for (qint64 i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
            rows.append(all.at(i));
        return Reply::json(QJsonObject { { "data", rows },
            { "meta",
                QJsonObject { { "current_page", page }, { "last_page", lastPage }, { "per_page", perPage },
                    { "total", total }, { "has_more", page < lastPage } } } });
    });
});

} // namespace olvex::standin
