/*
 * Checks how a call record is read from JSON, written back, compared, hashed and turned into
 * derived texts and flags, plus how a caller number is chosen by line id. Most input starts as
 * JSON text and passes through parse() and record() into CallRecord::fromJson(), after which the
 * assertions look at fields or derived methods; the age tests fill a default record by hand
 * instead. Qt Test runs a slot ending in _data first to fill a table, then calls the slot of the
 * same name once per row. The slots share no mutable state, so their order does not matter.
 */
#include "features/calls/domain/call_record.h"
#include "features/calls/domain/outbound_caller_number.h"

#include "core/json/json_reader.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace olvex;

namespace {

// Malformed text yields a null document and so an empty object, not an error. A typo in a literal
// therefore looks like a record without an id, and where an exception is expected the test would
// pass for the wrong reason.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

CallRecord record(const char *fields)
{
    return CallRecord::fromJson(parse(fields));
}

// Ages are measured from this fixed instant and not from the real clock, so the exact limits in
// timeAgo_data() stay repeatable.
const QDateTime s_now(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);

} // namespace

class TestCallRecord : public QObject {
    Q_OBJECT
private slots:
    void readsEveryFieldAndWritesItBack()
    {
        const QJsonObject full = parse(R"({
            "id": 42.9, "fusionpbx_uuid": "f-1", "call_uuid": "c-1", "bridge_uuid": "b-1",
            "caller_id": "+15550001", "caller_name": "Ann", "destination": "+15550002",
            "destination_name": "Bob", "remote_number": "+15550003", "remote_name": "Cy",
            "phone_number": "+15550004", "formatted_number": "(555) 000-4", "caller_id_number": "5550001",
            "destination_number": "5550002", "contact_name": "Dee", "direction": "inbound",
            "status": "completed", "disposition": "answered", "hangup_cause": "NORMAL_CLEARING",
            "start_time": "2024-06-15T10:00:00Z", "answer_time": "2024-06-15T12:00:05+02:00",
            "end_time": "2024-06-15T10:02:05.123456Z", "created_at": "2024-06-15T10:00:00",
            "relative_time": "2 hours ago", "duration": 125.7, "billsec": -3.9,
            "duration_formatted": "2:05", "formatted_duration": "2m 5s", "has_recording": true,
            "recording_id": 7, "recording_url": "https:\/\/x.test/r/7", "notes": "n",
            "metadata": {"a": [1, 2]}, "extension": {"number": "101"},
            "contact": {"id": 3, "full_name": "Ann Lee", "name": "Ann"}
        })");
        const CallRecord r = CallRecord::fromJson(full);
        // Fractions are cut, not rounded: 42.9 becomes 42 and 125.7 becomes 125.
        QCOMPARE(r.id, 42);
        QCOMPARE(r.duration, 125);
        QCOMPARE(r.billsec, -3); // truncated toward zero
        // 12:00:05 at +02:00 is 10:00:05 UTC. QDateTime equality compares instants, so this holds
        // whatever offset the record keeps.
        QCOMPARE(r.answerTime, QDateTime(QDate(2024, 6, 15), QTime(10, 0, 5), Qt::UTC));
        QCOMPARE(r.endTime->time().msec(), 123);
        // Text without Z or an offset is read as local time, so its instant depends on the zone of
        // the machine.
        QCOMPARE(r.createdAt->timeSpec(), Qt::LocalTime);
        QCOMPARE(r.metadata->value("a").toArray().size(), 2);

        const QJsonObject written = r.toJson();
        // The fixture has the same 35 keys. A field added to toJson() must raise this number and
        // needs a value in the fixture to be covered.
        QCOMPARE(written.size(), 35);
        QCOMPARE(written.value("start_time").toString(), QStringLiteral("2024-06-15T10:00:00.000Z"));
        // The comparison is with r and not with the input, because reading has already cut 42.9 to
        // 42 and microseconds to milliseconds. A further write and read must lose nothing more.
        QCOMPARE(CallRecord::fromJson(written), r);
        QCOMPARE(qHash(CallRecord::fromJson(written)), qHash(r));
        QVERIFY(r.toString().startsWith(
            QStringLiteral("CallRecord(id: 42, fusionpbxUuid: f-1, callUuid: c-1, ")));
        // QJsonObject keeps its keys sorted, so the contact prints as full_name, id, name although
        // the fixture lists id first.
        QVERIFY(r.toString().endsWith(
            QStringLiteral("contact: {\"full_name\":\"Ann Lee\",\"id\":3,\"name\":\"Ann\"})")));
    }

    // A missing key and an explicit null must give equal records: toJson() writes null for an
    // absent value, and the round trip depends on reading that back unchanged.
    void nullAndAbsentReadAlike()
    {
        const CallRecord a = record(R"({"id": 1, "direction": "outbound"})");
        const CallRecord b
            = record(R"({"id": 1, "direction": "outbound", "status": null, "has_recording": null,
                                         "metadata": null, "start_time": null, "duration": null})");
        QCOMPARE(a, b);
        QVERIFY(!a.hasRecording);
        // value() returns Undefined for a key that is not there, so comparing with Null proves
        // that the key is written.
        QCOMPARE(a.toJson().value("status"), QJsonValue(QJsonValue::Null));
        QCOMPARE(a.toString().mid(0, 40), QStringLiteral("CallRecord(id: 1, fusionpbxUuid: null, c"));
        QVERIFY(a != record(R"({"id": 1, "direction": "outbound", "notes": ""})"));
    }

    // Each row has one defect and is otherwise valid, so the exception can be traced to the field
    // in the row's name. Id and direction are required; the other fields here may be absent but
    // not of a wrong type.
    void rejectsMalformedRecords_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no id") << QByteArray(R"({"direction": "inbound"})");
        QTest::newRow("null id") << QByteArray(R"({"id": null, "direction": "inbound"})");
        QTest::newRow("id as text") << QByteArray(R"({"id": "1", "direction": "inbound"})");
        QTest::newRow("no direction") << QByteArray(R"({"id": 1})");
        QTest::newRow("null direction") << QByteArray(R"({"id": 1, "direction": null})");
        QTest::newRow("direction as number") << QByteArray(R"({"id": 1, "direction": 1})");
        QTest::newRow("bad date") << QByteArray(
            R"({"id": 1, "direction": "inbound", "start_time": "yesterday"})");
        // Empty text does not count as an absent date, unlike null, which nullAndAbsentReadAlike()
        // accepts.
        QTest::newRow("empty date") << QByteArray(R"({"id": 1, "direction": "inbound", "end_time": ""})");
        QTest::newRow("date as number")
            << QByteArray(R"({"id": 1, "direction": "inbound", "created_at": 17})");
        QTest::newRow("duration as text")
            << QByteArray(R"({"id": 1, "direction": "inbound", "duration": "60"})");
        QTest::newRow("flag as text")
            << QByteArray(R"({"id": 1, "direction": "inbound", "has_recording": "true"})");
        QTest::newRow("flag as number")
            << QByteArray(R"({"id": 1, "direction": "inbound", "has_recording": 1})");
        QTest::newRow("text as number")
            << QByteArray(R"({"id": 1, "direction": "inbound", "caller_id": 5550001})");
        QTest::newRow("object as array")
            << QByteArray(R"({"id": 1, "direction": "inbound", "metadata": []})");
        QTest::newRow("contact as text")
            << QByteArray(R"({"id": 1, "direction": "inbound", "contact": "Ann"})");
    }
    void rejectsMalformedRecords()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(
            json::JsonError, CallRecord::fromJson(QJsonDocument::fromJson(json).object()));
    }

    // The table lists inputs without expected results, because the slot below asks Qt's own parser
    // about each text. A new format needs just one more string, valid or not.
    void datesReadLikeTheIsoParser_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t :
            { "2024-06-15T10:00:00Z", "2024-06-15T10:00:00.000000Z", "2024-06-15T10:00:00.5Z",
                "2024-06-15T10:00:00.123456Z", "2024-06-15T10:00:00.1234567Z", "2024-06-15T12:00:00+02:00",
                "2024-06-15T10:00:00", "2024-06-15 10:00:00Z", "2024-06-15T24:00:00Z", "2024-02-30T10:00:00Z",
                "2024-06-15T10:00:00.Z", "2024-06-15T1a:00:00Z", "-024-06-15T10:00:00Z" })
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void datesReadLikeTheIsoParser()
    {
        QFETCH(QString, text);
        // Qt's parser is the reference. Where it gives an invalid date, the record must throw and
        // not store that date in startTime.
        const QDateTime expected = QDateTime::fromString(text, Qt::ISODateWithMs);
        const QJsonObject json { { "id", 1 }, { "direction", "inbound" }, { "start_time", text } };
        if (!expected.isValid()) {
            QVERIFY_THROWS_EXCEPTION(json::JsonError, CallRecord::fromJson(json));
            return;
        }
        const CallRecord r = CallRecord::fromJson(json);
        QCOMPARE(r.startTime, expected);
        // Equality looks at the instant alone. On a machine whose zone is UTC, a local 10:00:00
        // equals 10:00:00Z, so being local or not is compared separately.
        QCOMPARE(r.startTime->timeSpec() == Qt::LocalTime, expected.timeSpec() == Qt::LocalTime);
    }

    // Each row is a fragment of JSON placed after id and direction. The server's texts are tried
    // first, duration_formatted before formatted_duration, and the seconds are formatted only when
    // both are absent or empty.
    void formattedDuration_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no duration") << QByteArray() << "";
        QTest::newRow("0") << QByteArray(R"("duration": 0)") << "";
        QTest::newRow("59") << QByteArray(R"("duration": 59)") << "59s";
        QTest::newRow("60") << QByteArray(R"("duration": 60)") << "1m 0s";
        QTest::newRow("125") << QByteArray(R"("duration": 125)") << "2m 5s";
        // Minutes run on past the hour: 3725 / 60 is 62 with 5 left over.
        QTest::newRow("3725 has no hours") << QByteArray(R"("duration": 3725)") << "62m 5s";
        QTest::newRow("server text first")
            << QByteArray(R"("duration": 5, "duration_formatted": "0:05", "formatted_duration": "x")")
            << "0:05";
        QTest::newRow("empty server text skipped")
            << QByteArray(R"("duration": 5, "duration_formatted": "", "formatted_duration": "2:05")")
            << "2:05";
        QTest::newRow("both texts empty")
            << QByteArray(R"("duration": 5, "duration_formatted": "", "formatted_duration": "")") << "5s";
    }
    void formattedDuration()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, expected);
        // The comma is added together with the fragment. Left behind on its own, it would make the
        // JSON invalid and parse() would return an empty object.
        const QByteArray json = "{\"id\": 1, \"direction\": \"inbound\""
            + (fields.isEmpty() ? QByteArray() : ", " + fields) + "}";
        QCOMPARE(record(json.constData()).formattedDuration(), expected);
    }

    // The rows sit at the limits where the unit changes: days last through 7, weeks through 30 and
    // months through 365. Counts are cut down within a unit, so a day less one second is still
    // 23h.
    void timeAgo_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        // Being qint64, it makes products such as 7 * day match the column type, which Qt Test
        // checks when a value is streamed in.
        const qint64 day = 86400;
        QTest::newRow("30 s") << qint64(30) << "Just now";
        QTest::newRow("59 min") << qint64(59 * 60) << "59m ago";
        QTest::newRow("23 h") << qint64(23 * 3600) << "23h ago";
        QTest::newRow("1 day less 1 s") << qint64(day - 1) << "23h ago";
        QTest::newRow("7 d") << 7 * day << "7d ago";
        QTest::newRow("8 d") << 8 * day << "1w ago";
        QTest::newRow("30 d") << 30 * day << "4w ago";
        QTest::newRow("31 d") << 31 * day << "1mo ago";
        // 365 / 30 is 12, so twelve months appear before years begin at 366 days.
        QTest::newRow("365 d") << 365 * day << "12mo ago";
        QTest::newRow("366 d") << 366 * day << "1y ago";
        // A negative age puts the start after s_now and must not produce a negative count.
        QTest::newRow("future") << qint64(-3 * day) << "Just now";
    }
    void timeAgo()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        CallRecord r;
        r.startTime = s_now.addSecs(-secondsAgo);
        QCOMPARE(r.timeAgo(s_now), expected);
    }

    // The steps build on one record: no time gives empty text, createdAt serves while it is the
    // sole time, and startTime takes over once set. Setting startTime first would hide the
    // fallback.
    void timeAgoFallsBackToCreation()
    {
        CallRecord r;
        QCOMPARE(r.timeAgo(s_now), QString());
        r.createdAt = s_now.addSecs(-2 * 3600);
        QCOMPARE(r.timeAgo(s_now), QStringLiteral("2h ago"));
        r.startTime = s_now.addSecs(-5 * 60);
        QCOMPARE(r.timeAgo(s_now), QStringLiteral("5m ago"));
    }

    // Only an inbound call can be missed. A disposition that is present decides alone; status is
    // consulted when there is none.
    void isMissed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("missed");
        QTest::newRow("cancelled whatever status")
            << QByteArray(R"({"id":1,"direction":"inbound","disposition":"cancelled","status":"completed"})")
            << true;
        QTest::newRow("no_answer disposition")
            << QByteArray(R"({"id":1,"direction":"inbound","disposition":"no_answer"})") << true;
        QTest::newRow("answered beats missed status")
            << QByteArray(R"({"id":1,"direction":"inbound","disposition":"answered","status":"missed"})")
            << false;
        // Present but empty still counts as a disposition, so the missed status is not looked at
        // and the result is false.
        QTest::newRow("empty disposition decides")
            << QByteArray(R"({"id":1,"direction":"inbound","disposition":"","status":"missed"})") << false;
        QTest::newRow("status no-answer")
            << QByteArray(R"({"id":1,"direction":"inbound","status":"no-answer"})") << true;
        QTest::newRow("status no_answer")
            << QByteArray(R"({"id":1,"direction":"inbound","status":"no_answer"})") << true;
        QTest::newRow("status completed")
            << QByteArray(R"({"id":1,"direction":"inbound","status":"completed"})") << false;
        QTest::newRow("nothing known") << QByteArray(R"({"id":1,"direction":"inbound"})") << false;
        QTest::newRow("outbound never")
            << QByteArray(R"({"id":1,"direction":"outbound","disposition":"missed"})") << false;
        QTest::newRow("case matters")
            << QByteArray(R"({"id":1,"direction":"Inbound","disposition":"missed"})") << false;
    }
    void isMissed()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, missed);
        QCOMPARE(record(json.constData()).isMissed(), missed);
    }

    // The number is the first candidate present for the direction, even if empty. The name skips
    // empty contact, remote, caller and destination names, then takes the formatted number if
    // present and the plain number last.
    void numberAndName_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("inbound, only caller_id_number") << QByteArray(
            R"({"id":1,"direction":"inbound","caller_id_number":"5550001","destination":"5559999"})")
                                                        << "5550001"
                                                        << "5550001";
        QTest::newRow("remote number first")
            << QByteArray(R"({"id":1,"direction":"inbound","remote_number":"1","caller_id":"2"})") << "1"
            << "1";
        QTest::newRow("empty text is not skipped")
            << QByteArray(R"({"id":1,"direction":"inbound","remote_number":"","caller_id":"2"})") << ""
            << "";
        QTest::newRow("outbound uses destination") << QByteArray(
            R"({"id":1,"direction":"outbound","caller_id":"2","destination_number":"3","phone_number":"4"})")
                                                   << "3"
                                                   << "3";
        // An internal call is handled like an outbound one: caller_id 2 and the name Cy are passed
        // over for destination 5.
        QTest::newRow("internal follows outbound") << QByteArray(
            R"({"id":1,"direction":"internal","caller_id":"2","caller_name":"Cy","destination":"5"})")
                                                   << "5"
                                                   << "5";
        QTest::newRow("contact full name empty, name Ann") << QByteArray(
            R"({"id":1,"direction":"inbound","caller_id":"2","contact":{"full_name":"","name":"Ann"},"remote_name":"R"})")
                                                           << "2"
                                                           << "Ann";
        QTest::newRow("remote name before caller name") << QByteArray(
            R"({"id":1,"direction":"inbound","caller_id":"2","remote_name":"R","caller_name":"C"})")
                                                        << "2"
                                                        << "R";
        QTest::newRow("caller name for inbound") << QByteArray(
            R"({"id":1,"direction":"inbound","caller_id":"2","remote_name":"","caller_name":"C","destination_name":"D"})")
                                                 << "2"
                                                 << "C";
        QTest::newRow("destination name for outbound") << QByteArray(
            R"({"id":1,"direction":"outbound","destination":"2","caller_name":"C","destination_name":"D"})")
                                                       << "2"
                                                       << "D";
        // The delimiter j is needed because the bracket and quote that end the value (2) would
        // close a plain raw string early. contact_name K still ranks above the formatted number.
        QTest::newRow("contact name last") << QByteArray(
            R"j({"id":1,"direction":"outbound","destination":"2","contact_name":"K","formatted_number":"(2)"})j")
                                           << "2"
                                           << "K";
        // The two results part here: the number stays 2, while the name is empty because an empty
        // formatted number is not skipped.
        QTest::newRow("empty formatted number wins over number")
            << QByteArray(R"({"id":1,"direction":"outbound","destination":"2","formatted_number":""})") << "2"
            << "";
        QTest::newRow("nothing at all") << QByteArray(R"({"id":1,"direction":"outbound"})") << ""
                                        << "";
    }
    void numberAndName()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, number);
        QFETCH(QString, name);
        const CallRecord r = record(json.constData());
        QCOMPARE(r.effectivePhoneNumber(), number);
        QCOMPARE(r.displayName(), name);
    }

    void directions()
    {
        QVERIFY(record(R"({"id":1,"direction":"inbound"})").isInbound());
        QVERIFY(record(R"({"id":1,"direction":"outbound"})").isOutbound());
        const CallRecord internal = record(R"({"id":1,"direction":"internal"})");
        QVERIFY(!internal.isInbound() && !internal.isOutbound());
    }

    // Both texts name the instant 10:00 UTC and compare equal, so their hashes must agree too;
    // otherwise the set could hold three records instead of two.
    void equalRecordsHashAlike()
    {
        const CallRecord a
            = record(R"({"id":1,"direction":"inbound","start_time":"2024-06-15T12:00:00+02:00"})");
        const CallRecord b = record(R"({"id":1,"direction":"inbound","start_time":"2024-06-15T10:00:00Z"})");
        QCOMPARE(a, b);
        QSet<CallRecord> set { a, b, record(R"({"id":2,"direction":"inbound"})") };
        QCOMPARE(set.size(), 2);
    }

    void outboundCallerNumber_data()
    {
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("selected line") << QVariant(qint64(5)) << QVariant(QStringLiteral("+15550005"));
        // Id 3 occurs twice in the list, and the earlier entry supplies the number.
        QTest::newRow("first match") << QVariant(qint64(3)) << QVariant(QStringLiteral("+15550003"));
        QTest::newRow("unknown line") << QVariant(qint64(9)) << QVariant();
        QTest::newRow("none selected") << QVariant() << QVariant();
    }
    void outboundCallerNumber()
    {
        QFETCH(QVariant, selected);
        QFETCH(QVariant, expected);
        const auto line = [](qint64 id, const char *number) {
            PhoneNumber p;
            p.id = id;
            p.number = QString::fromLatin1(number);
            return p;
        };
        const QList<PhoneNumber> lines { line(3, "+15550003"), line(5, "+15550005"), line(3, "+15559999") };
        // An invalid QVariant stands for no selection. It has to become nullopt, since
        // toLongLong() would turn it into 0, an actual id.
        const auto id = selected.isValid() ? std::optional<qint64>(selected.toLongLong()) : std::nullopt;
        // The qualification is needed: inside the class the bare name finds this test slot, not
        // the function in olvex.
        const auto number = olvex::outboundCallerNumber(id, lines);
        QCOMPARE(number.has_value(), expected.isValid());
        if (number)
            QCOMPARE(*number, expected.toString());
        QVERIFY(!olvex::outboundCallerNumber(id, {}));
    }
};

QTEST_GUILESS_MAIN(TestCallRecord)
#include "test_call_record.moc"
