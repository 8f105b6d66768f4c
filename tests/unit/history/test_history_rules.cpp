/*
 * The rules behind the call history are checked as plain functions: which calls pass the line and
 * kind filters, which icon and color they get, and how times and contacts are put into text. Calls
 * are built from JSON through CallRecord::fromJson, so the filters work on parsed records. The
 * time rows pass their own "now", which keeps their results independent of the day the test runs.
 * Times are compared as local time, so the machine's time zone does matter.
 */
#include "features/calls/presentation/history/history_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {
CallRecord record(const char *json)
{
    // JSON that does not parse gives an empty object here without a message, so a typo in a row
    // shows up as a record lacking its fields.
    return CallRecord::fromJson(QJsonDocument::fromJson(json).object());
}
QDateTime local(const char *text)
{
    // Text without an offset is read as local time.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}
} // namespace

class TestHistoryRules : public QObject {
    Q_OBJECT
private slots:
    void lineAndKindFilters_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("onLine");
        // The order must match the numeric values of CallKindFilter, as the test casts the index
        // to that type.
        QTest::addColumn<QList<bool>>("kinds"); // all, missed, incoming, outgoing
        // The line's digits are 15550102000, eleven of them; without the leading 1 they equal the
        // caller's 5550102000.
        QTest::newRow("ten digits after the leading 1")
            << QByteArray(R"({"id":1,"direction":"inbound","caller_id_number":"5550102000"})")
            << "+1 (555) 010-2000" << true << QList<bool> { true, false, true, false };
        // Punctuation is ignored on both sides, and the formatted number is enough when the record
        // has no other.
        QTest::newRow("formatted number")
            << QByteArray(R"({"id":1,"direction":"outbound","formatted_number":"(555) 010-2000"})")
            << "+1 (555) 010-2000" << true << QList<bool> { true, false, false, true };
        // The line has ten digits in total, so its 1 is part of the number and stays. The nine
        // digits 555010200 therefore do not match, though they would if the 1 were cut off.
        QTest::newRow("exactly ten digits keep their 1")
            << QByteArray(R"({"id":1,"direction":"outbound","phone_number":"555010200"})") << "1555010200"
            << false << QList<bool> { true, false, false, true };
        // A missed inbound call passes two filters, missed and incoming. The kind result does not
        // depend on the line, which does not match here.
        QTest::newRow("other line") << QByteArray(
            R"({"id":1,"direction":"inbound","disposition":"missed","destination_number":"5550109999"})")
                                    << "+15550102000" << false << QList<bool> { true, true, true, false };
        // An empty line means no line filter. An internal call has neither direction, so it shows
        // under the first filter alone.
        QTest::newRow("no line: all pass; internal only under all") << QByteArray(
            R"({"id":1,"direction":"internal"})") << "" << true << QList<bool> { true, false, false, false };
    }
    void lineAndKindFilters()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, line);
        QFETCH(bool, onLine);
        QFETCH(QList<bool>, kinds);
        const CallRecord call = record(json);
        QCOMPARE(matchesLine(call, line), onLine);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(matchesKind(call, CallKindFilter(k)), kinds.at(k));
    }

    // Each view keeps its own palette; the detail sheet shows a missed call as received.
    void kindLooks_data()
    {
        QTest::addColumn<QString>("kind");
        // The enum travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        QTest::newRow("row, missed") << "missed" << int(CallKindView::row) << "call_missed"
                                     << "#EF4444";
        QTest::newRow("row, inbound") << "inbound" << int(CallKindView::row) << "call_received"
                                      << "#34C759";
        QTest::newRow("row, outbound") << "outbound" << int(CallKindView::row) << "call_made"
                                       << "#007AFF";
        // The icon is the same as for an inbound call, so in this view the color is what tells the
        // two apart.
        QTest::newRow("detail, missed") << "missed" << int(CallKindView::detail) << "call_received"
                                        << "#FF3B30";
        QTest::newRow("detail, inbound") << "inbound" << int(CallKindView::detail) << "call_received"
                                         << "#34C759";
        QTest::newRow("detail, outbound") << "outbound" << int(CallKindView::detail) << "call_made"
                                          << "#007AFF";
        QTest::newRow("pane, missed") << "missed" << int(CallKindView::pane) << "call_missed"
                                      << "#EF4444";
        QTest::newRow("pane, inbound") << "inbound" << int(CallKindView::pane) << "call_received"
                                       << "#10B981";
        QTest::newRow("pane, outbound") << "outbound" << int(CallKindView::pane) << "call_made"
                                        << "#0066FF";
    }
    void kindLooks()
    {
        QFETCH(QString, kind);
        QFETCH(int, view);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(callKindLook(kind, CallKindView(view)), (CallKindLook { icon, color }));
    }

    void emptyHistoryIcons_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("icon");
        // The filter without a direction gets a neutral phone; the others use the icon of the
        // calls they select.
        QTest::newRow("all") << int(CallKindFilter::All) << "phone";
        QTest::newRow("missed") << int(CallKindFilter::Missed) << "call_missed";
        QTest::newRow("incoming") << int(CallKindFilter::Incoming) << "call_received";
        QTest::newRow("outgoing") << int(CallKindFilter::Outgoing) << "call_made";
    }
    void emptyHistoryIcons()
    {
        QFETCH(int, filter);
        QFETCH(QString, icon);
        QCOMPARE(emptyHistoryIcon(CallKindFilter(filter)), icon);
    }

    void timeTexts_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QDateTime now = local("2025-03-20T10:00:00");
        QTest::newRow("today") << local("2025-03-20T09:15:00") << now << "9:15 AM";
        // Less than twelve hours before "now", yet on the previous date: calendar days count, not
        // elapsed hours.
        QTest::newRow("yesterday evening") << local("2025-03-19T22:30:00") << now << "Yesterday";
        // March 17, 2025 is a Monday. Three days back gives the weekday, while ten days back in
        // the next row gives month and day.
        QTest::newRow("3 days") << local("2025-03-17T10:00:00") << now << "Mon";
        QTest::newRow("10 days") << local("2025-03-10T10:00:00") << now << "Mar 10";
        // The day after the spring change has 23 hours: the previous calendar day is still "Yesterday".
        QTest::newRow("across DST") << local("2025-03-09T00:30:00") << local("2025-03-10T23:50:00")
                                    << "Yesterday";
        // 13:07 UTC reads 9:07 AM where local time is four hours behind UTC on that date, so this
        // row needs a time zone such as US Eastern.
        QTest::newRow("UTC instant shown local")
            << QDateTime::fromString("2025-03-20T13:07:00Z", Qt::ISODate) << now << "9:07 AM";
    }
    void timeTexts()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(callTimeText(time, now), text);
    }

    void detailTexts()
    {
        // A call without a time gives an empty text in the list but a spoken-out "Unknown time" in
        // the detail view.
        QCOMPARE(callTimeText(std::nullopt, QDateTime::currentDateTime()), QString());
        QCOMPARE(callDetailTimeText(std::nullopt), QString("Unknown time"));
        QCOMPARE(callDetailTimeText(local("2025-01-05T15:07:00")), QString("Jan 5, 2025 3:07 PM"));
        QCOMPARE(initialOf("anna"), QString("A"));
        // An empty name has no first letter, so a question mark takes its place.
        QCOMPARE(initialOf(""), QString("?"));
        QCOMPARE(knownContactId(record(R"({"id":1,"direction":"inbound","contact":{"id":42}})")),
            std::optional<qint64>(42));
        // The id must be a JSON number: "42" as text is not converted and counts as no known
        // contact, just like a contact without an id.
        QCOMPARE(
            knownContactId(record(R"({"id":1,"direction":"inbound","contact":{"id":"42"}})")), std::nullopt);
        QCOMPARE(knownContactId(record(R"({"id":1,"direction":"inbound","contact":{"name":"Ann"}})")),
            std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestHistoryRules)
#include "test_history_rules.moc"
