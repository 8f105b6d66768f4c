// Reading a large call-history page and a large messages page into the value types.
// Prints figures; never fails on time.
#include "features/calls/domain/paginated_calls_response.h"
#include "features/messaging/domain/entities/messages_response.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <functional>

using namespace olvex;

namespace {

// Shared by both page builders, the count check and the per-record division in report(), so
// changing it here keeps them in step.
constexpr int records = 10000;
constexpr int rounds = 5;

// Keys without a value are written as explicit nulls, so the reader also meets present-but-null
// fields, not just absent ones.
QByteArray callsPage()
{
    QJsonArray rows;
    for (int i = 0; i < records; ++i) {
        // Rows 0, 3, 6 and so on are outbound, the other two thirds inbound.
        const bool inbound = i % 3 != 0;
        // The product and remainder come before the addition: row 1 gives 1000037, row 9999 gives
        // 1369963. The remainder keeps the suffix at seven digits if the record count grows; at
        // 10000 rows it changes nothing.
        const QString number = QStringLiteral("+1555%1").arg(1000000 + i * 37 % 9000000);
        // Caller and destination swap sides with the direction, while remote_number holds the
        // other party either way. The row index, padded to four hex digits (255 becomes 00ff),
        // makes the ids differ from row to row.
        rows.append(QJsonObject {
            { "id", 100000 + i },
            { "fusionpbx_uuid",
                QStringLiteral("8f1c%1-0d4e-4b7a-9c2e-5d1f8a9b3c7e").arg(i, 4, 16, QLatin1Char('0')) },
            { "call_uuid",
                QStringLiteral("c0a8%1-6f3b-4e21-8d55-0b9e4a7c2d1f").arg(i, 4, 16, QLatin1Char('0')) },
            { "bridge_uuid", QJsonValue() },
            { "caller_id", inbound ? number : "+15550107000" },
            { "caller_name", inbound ? "Jordan Blake" : "Harbor Dental" },
            { "destination", inbound ? "+15550107000" : number },
            { "destination_name", QJsonValue() },
            { "remote_number", number },
            { "remote_name", "Jordan Blake" },
            { "phone_number", QJsonValue() },
            { "formatted_number", "(555) 014-2201" },
            { "caller_id_number", QJsonValue() },
            { "destination_number", QJsonValue() },
            { "contact_name", "Jordan Blake" },
            { "direction", inbound ? "inbound" : "outbound" },
            { "status", "completed" },
            { "disposition", i % 5 ? "answered" : "no_answer" },
            { "hangup_cause", "NORMAL_CLEARING" },
            { "start_time", "2024-06-15T10:00:00.000000Z" },
            { "answer_time", "2024-06-15T10:00:06.000000Z" },
            { "end_time", "2024-06-15T10:02:11.000000Z" },
            { "created_at", "2024-06-15T10:02:13.000000Z" },
            { "relative_time", "2 hours ago" },
            { "duration", 125 },
            { "billsec", 125 },
            { "duration_formatted", "2:05" },
            { "formatted_duration", QJsonValue() },
            { "has_recording", i % 4 == 0 },
            { "recording_id", QJsonValue() },
            { "recording_url", QJsonValue() },
            { "notes", QJsonValue() },
            { "metadata", QJsonObject { { "codec", "opus" }, { "mos", 4.2 } } },
            { "extension", QJsonObject { { "extension_number", "101" } } },
            { "contact",
                QJsonObject { { "id", 501 }, { "full_name", "Jordan Blake" }, { "name", "Jordan Blake" } } },
        });
    }
    // Compact output keeps indentation out of both the decoding time and the bytes-per-record
    // figure.
    return QJsonDocument(
        QJsonObject { { "data", rows },
            { "meta", QJsonObject { { "current_page", 1 }, { "total", records }, { "has_more", false } } } })
        .toJson(QJsonDocument::Compact);
}

QByteArray messagesPage()
{
    QJsonArray rows;
    for (int i = 0; i < records; ++i) {
        const bool inbound = i % 2 == 0;
        // Every tenth row is an mms with one attachment, the rest carry an empty array. Multiples
        // of ten are even, so each mms is inbound.
        rows.append(QJsonObject { { "id", 70000 + i }, { "conversation_id", 900 }, { "type", "message" },
            { "message_type", i % 10 == 0 ? "mms" : "sms" },
            { "content", QStringLiteral("Message %1 about the appointment on Thursday at 10:30").arg(i) },
            { "sender",
                QJsonObject { { "id", inbound ? 3900 : 1 },
                    { "name", inbound ? "Jordan Blake" : "Alex Morgan" }, { "avatar", QJsonValue() } } },
            { "direction", inbound ? "inbound" : "outbound" }, { "status", "delivered" },
            { "attachments",
                i % 10 == 0
                    ? QJsonArray { QJsonObject { { "url", "https://media.olvex.test/mms/4411.jpg" } } }
                    : QJsonArray() },
            { "timestamp", "2024-06-15T10:00:00.000000Z" },
            { "created_at", "2024-06-15T10:00:00.000000Z" } });
    }
    return QJsonDocument(
        QJsonObject { { "data", rows },
            { "pagination", QJsonObject { { "has_more", true }, { "next_cursor", 70000 } } } })
        .toJson(QJsonDocument::Compact);
}

// Counts the CPU time of all threads of the process since it started, so only the difference of
// two readings is useful: 2 s and 500000000 ns read as 2500 ms.
double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Both fields start far above a real round, so the first std::min replaces them.
struct Timing {
    double wallMs = 1e9;
    double cpuMs = 1e9;
};

// Best of a few rounds: wall time, and the process's CPU time (less disturbed by a busy machine).
Timing bestOf(const std::function<void()> &run)
{
    // The two minimums are kept separately and may come from different rounds.
    Timing best;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer wall;
        const double cpuStart = cpuMs();
        wall.start();
        run();
        best.wallMs = std::min(best.wallMs, wall.nsecsElapsed() / 1e6);
        best.cpuMs = std::min(best.cpuMs, cpuMs() - cpuStart);
    }
    return best;
}

void report(
    const char *what, const QByteArray &text, const std::function<qsizetype(const QJsonValue &)> &read)
{
    // Parsed once outside the timed calls, so the conversion figure holds no text decoding.
    const QJsonValue body = QJsonDocument::fromJson(text).object();
    qsizetype count = 0;
    // The parsed document is dropped inside the lambda, so freeing it is part of the decoding
    // time.
    const Timing decode = bestOf([&] { QJsonDocument::fromJson(text); });
    const Timing convert = bestOf([&] { count = read(body); });
    // Checked before printing: on a mismatch QCOMPARE records the failure and returns from
    // report(), so no figures appear for a page that was not fully read.
    QCOMPARE(count, records);
    // Bytes per record is a whole-number division that spreads the envelope over the rows. A
    // conversion of 20 ms CPU prints as 2.00 us per record.
    qInfo().noquote() << QStringLiteral(
        "%1: %2 records, %3 bytes of JSON per record; conversion to values %4 ms "
        "(CPU %5 ms, %6 us per record); JSON text decoding before it %7 ms (CPU %8 ms)")
                             .arg(QLatin1String(what))
                             .arg(records)
                             .arg(text.size() / records)
                             .arg(convert.wallMs, 0, 'f', 1)
                             .arg(convert.cpuMs, 0, 'f', 1)
                             .arg(convert.cpuMs * 1000 / records, 0, 'f', 2)
                             .arg(decode.wallMs, 0, 'f', 1)
                             .arg(decode.cpuMs, 0, 'f', 1);
}

} // namespace

// Each slot builds its page as an argument to report(), so building it is never timed.
class BenchParsing : public QObject {
    Q_OBJECT
private slots:
    void callHistoryPage()
    {
        report("call history page", callsPage(),
            [](const QJsonValue &body) { return PaginatedCallsResponse::fromJson(body, 1).data.size(); });
    }
    void messagesPage()
    {
        // The leading :: is needed because this slot hides the page builder of the same name.
        report("messages page", ::messagesPage(),
            [](const QJsonValue &body) { return MessagesResponse::fromJson(body).messages.size(); });
    }
};

// No window is created, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(BenchParsing)
#include "bench_parsing.moc"
