/*
 * Checks how one page of calls is read from a server body: its records, whether more pages follow,
 * the page number and the total. paging() builds each body from generated records and an optional
 * meta object, while the failure test starts from raw JSON text. Both end in
 * PaginatedCallsResponse::fromJson(), which also takes the requested page number as a fallback.
 */
#include "features/calls/domain/paginated_calls_response.h"

#include "core/json/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {

// Ids count up from 1 and directions alternate, so each element is a valid record and equal
// neighbours cannot occur.
QJsonArray records(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject { { "id", i + 1 }, { "direction", i % 2 ? "inbound" : "outbound" } });
    return out;
}

} // namespace

class TestCallsPage : public QObject {
    Q_OBJECT
private slots:
    void paging_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QJsonValue>("meta");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<qint64>("currentPage");
        QTest::addColumn<qint64>("total");
        // Undefined marks a body with no meta key at all, as distinct from the null meta in a
        // later row.
        const QJsonValue noMeta = QJsonValue::Undefined;
        // Without has_more the record count decides: 50 means another page may follow, 49 means
        // this is the last.
        QTest::newRow("no meta, 50 records") << 50 << noMeta << true << qint64(3) << qint64(0);
        QTest::newRow("no meta, 49 records") << 49 << noMeta << false << qint64(3) << qint64(0);
        QTest::newRow("no meta, empty") << 0 << noMeta << false << qint64(3) << qint64(0);
        QTest::newRow("null meta, 50 records") << 50 << QJsonValue() << true << qint64(3) << qint64(0);
        QTest::newRow("has_more false, 50 records")
            << 50 << QJsonValue(QJsonObject { { "has_more", false } }) << false << qint64(3) << qint64(0);
        QTest::newRow("has_more true, 10 records")
            << 10 << QJsonValue(QJsonObject { { "has_more", true } }) << true << qint64(3) << qint64(0);
        QTest::newRow("has_more null counts as absent")
            << 50 << QJsonValue(QJsonObject { { "has_more", QJsonValue() } }) << true << qint64(3) << qint64(0);
        // has_more is absent, so the 5 records give false, while page 7 from meta replaces the 3
        // passed by the slot.
        QTest::newRow("page and total from meta")
            << 5 << QJsonValue(QJsonObject { { "current_page", 7 }, { "total", 305.0 } }) << false << qint64(7) << qint64(305);
    }
    void paging()
    {
        QFETCH(int, count);
        QFETCH(QJsonValue, meta);
        QFETCH(bool, hasMore);
        QFETCH(qint64, currentPage);
        QFETCH(qint64, total);
        QJsonObject body { { "data", records(count) } };
        if (!meta.isUndefined())
            body.insert("meta", meta);
        const PaginatedCallsResponse page = PaginatedCallsResponse::fromJson(body, 3);
        QCOMPARE(page.data.size(), count);
        QCOMPARE(page.hasMore, hasMore);
        QCOMPARE(page.currentPage, currentPage);
        QCOMPARE(page.total, total);
    }

    void absentOrNullDataIsEmpty()
    {
        QVERIFY(PaginatedCallsResponse::fromJson(QJsonObject {}, 1).data.isEmpty());
        QVERIFY(PaginatedCallsResponse::fromJson(QJsonObject { { "data", QJsonValue() } }, 1).data.isEmpty());
    }

    // A bad element is not skipped: the valid record before it is lost as well, because the whole
    // read throws.
    void oneBadElementFailsThePage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("body is a list") << QByteArray(R"([{"id":1,"direction":"inbound"}])");
        QTest::newRow("data is an object") << QByteArray(R"({"data":{"id":1,"direction":"inbound"}})");
        QTest::newRow("element is a number") << QByteArray(R"({"data":[{"id":1,"direction":"inbound"},5]})");
        QTest::newRow("element lacks direction") << QByteArray(R"({"data":[{"id":1,"direction":"inbound"},{"id":2}]})");
        QTest::newRow("meta is a list") << QByteArray(R"({"data":[],"meta":[]})");
        QTest::newRow("has_more as text") << QByteArray(R"({"data":[],"meta":{"has_more":"true"}})");
        QTest::newRow("total as text") << QByteArray(R"({"data":[],"meta":{"total":"9"}})");
    }
    void oneBadElementFailsThePage()
    {
        QFETCH(QByteArray, body);
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        // An array must be passed on as an array. object() on such a document gives an empty
        // object, which reads as an empty page and would not throw.
        const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        QVERIFY_THROWS_EXCEPTION(json::JsonError, PaginatedCallsResponse::fromJson(value, 1));
    }
};

QTEST_GUILESS_MAIN(TestCallsPage)
#include "test_calls_page.moc"
