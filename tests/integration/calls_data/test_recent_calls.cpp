#include "data_fixture.h"

#include "features/calls/data/calls_repository.h"
#include "features/calls/presentation/providers/recent_calls_notifier.h"

#include "core/network/api_endpoints.h"

#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>

using namespace olvex;
using namespace olvex::standin;
using olvex::testing::DataFixture;

namespace {

const QString recentPath = ApiEndpoints::recentCalls;

// Builds a page of minimal records, with just the two fields the parser insists on. The meta text
// goes in raw, so a case can send null or a wrong type. Ids ascend from firstId: a count of 50
// from 100 gives 100 to 149, clear of the 1 to 50 of a default page.
QByteArray pageBody(int count, const QByteArray &meta = {}, int firstId = 1)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject { { "id", firstId + i }, { "direction", "inbound" } });
    QByteArray body = "{\"data\": " + QJsonDocument(rows).toJson(QJsonDocument::Compact);
    // An empty meta leaves the key out, while the text "null" still sends it; pagingRules needs
    // both forms.
    if (!meta.isEmpty())
        body += ", \"meta\": " + meta;
    return body + "}";
}

} // namespace

class TestRecentCalls : public QObject {
    Q_OBJECT
private slots:
    // At 50 a page, 230 records make four full pages and a last one of 30, so hasMore has to turn
    // false after page 5.
    void pagesThroughTheWholeHistory()
    {
        DataFixture f;
        f.signIn();
        auto &calls = f.container.read(recentCallsProvider);
        QVERIFY(calls.state() == RecentCallsState {});
        QCoro::waitFor(calls.load());
        QCOMPARE(calls.state().calls.size(), 50);
        QCOMPARE(calls.state().total, 230);
        QVERIFY(calls.state().hasMore);

        // The bound on page ends the loop if hasMore never clears, so broken paging fails the
        // checks below instead of hanging the test.
        for (int page = 2; calls.state().hasMore && page < 10; ++page)
            QCoro::waitFor(calls.loadMore());
        QCOMPARE(calls.state().calls.size(), 230);
        QCOMPARE(calls.state().currentPage, 5);
        QVERIFY(!calls.state().isLoading && !calls.state().error);
        // The set drops duplicates, so 230 distinct ids mean that no page was appended twice and
        // none overlaps its neighbour.
        QSet<qint64> ids;
        for (const CallRecord &r : calls.state().calls)
            ids.insert(r.id);
        QCOMPARE(ids.size(), 230);
        QVERIFY(calls.state().calls.first().id > calls.state().calls.last().id); // newest first, as sent

        const auto requests = f.server.requests("GET", recentPath);
        QCOMPARE(requests.size(), 5);
        // The log is in request order, so index 3 holds the request for page 4. Comparing the raw
        // query fixes the parameter names and their order too.
        QCOMPARE(requests.at(3).rawQuery, QStringLiteral("page=4&per_page=50"));

        QCoro::waitFor(calls.loadMore()); // paging has ended
        QCOMPARE(f.count("GET", recentPath), 5);
    }

    // Without a usable has_more the page size decides: 50 records, a full page, mean that more may
    // follow, and 49 mean the end. An explicit boolean wins over the size in both directions, and
    // null counts as absent. The page falls back to 1 and the total to 0.
    void pagingRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<qint64>("currentPage");
        QTest::addColumn<qint64>("total");
        QTest::newRow("no meta, 50 records") << pageBody(50) << 50 << true << qint64(1) << qint64(0);
        QTest::newRow("no meta, 49 records") << pageBody(49) << 49 << false << qint64(1) << qint64(0);
        QTest::newRow("no meta, no records") << pageBody(0) << 0 << false << qint64(1) << qint64(0);
        // An object without data reads as an empty page, not as an error; the test body checks
        // that error stays unset for every row.
        QTest::newRow("no data at all") << QByteArray("{}") << 0 << false << qint64(1) << qint64(0);
        QTest::newRow("null meta") << pageBody(50, "null") << 50 << true << qint64(1) << qint64(0);
        QTest::newRow("has_more false, 50 records")
            << pageBody(50, R"({"has_more": false})") << 50 << false << qint64(1) << qint64(0);
        QTest::newRow("has_more true, 3 records")
            << pageBody(3, R"({"has_more": true})") << 3 << true << qint64(1) << qint64(0);
        QTest::newRow("has_more null, 50 records")
            << pageBody(50, R"({"has_more": null})") << 50 << true << qint64(1) << qint64(0);
        // The total 152.0 is taken as the integer 152. has_more is absent here, so the two records
        // alone end the paging, whatever page and total say.
        QTest::newRow("page and total from meta") << pageBody(2, R"({"current_page": 4, "total": 152.0})")
                                                  << 2 << false << qint64(4) << qint64(152);
    }
    void pagingRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        QFETCH(qint64, currentPage);
        QFETCH(qint64, total);
        DataFixture f;
        f.signIn();
        f.answer("GET", recentPath, body);
        auto &calls = f.container.read(recentCallsProvider);
        QCoro::waitFor(calls.load());
        QCOMPARE(calls.state().error, std::nullopt);
        QCOMPARE(calls.state().calls.size(), count);
        QCOMPARE(calls.state().hasMore, hasMore);
        QCOMPARE(calls.state().currentPage, currentPage);
        QCOMPARE(calls.state().total, total);
    }

    // The request asks for the state's page plus one, 3 + 1 = 4, but the state then takes the 7
    // named in the answer. The server's word wins over local counting.
    void loadMoreAsksForTheNextPageAndTakesThePageFromTheAnswer()
    {
        DataFixture f;
        f.signIn();
        f.answer("GET", recentPath, pageBody(50, R"({"current_page": 3, "has_more": true})"));
        auto &calls = f.container.read(recentCallsProvider);
        QCoro::waitFor(calls.load());
        // Ids from 100 share none with the first page, so the expected 50 + 50 = 100 records don't
        // depend on how repeated ids are treated.
        f.answer("GET", recentPath, pageBody(50, R"({"current_page": 7, "has_more": true})", 100));
        QCoro::waitFor(calls.loadMore());
        QCOMPARE(f.server.requests("GET", recentPath).last().queryValue("page"), QStringLiteral("4"));
        QCOMPARE(calls.state().currentPage, 7);
        QCOMPARE(calls.state().calls.size(), 100);
    }

    // load sets isLoading before it first suspends. While that flag is set, a further load or
    // loadMore returns without a request and without a state change.
    void overlappingLoadsSendOneRequest()
    {
        DataFixture f;
        f.signIn();
        auto &calls = f.container.read(recentCallsProvider);
        QSignalSpy changes(&calls, &RecentCallsNotifier::stateChanged);
        // Not awaited yet, so this load is still in flight during the next two calls.
        auto first = calls.load();
        QVERIFY(calls.state().isLoading);
        QCoro::waitFor(calls.load());
        QCoro::waitFor(calls.loadMore());
        QCoro::waitFor(std::move(first));
        QCOMPARE(f.count("GET", recentPath), 1);
        QCOMPARE(changes.count(), 2); // loading, loaded
    }

    void failuresKeepWhatWasLoaded()
    {
        DataFixture f;
        f.signIn();
        auto &calls = f.container.read(recentCallsProvider);
        QCoro::waitFor(calls.load());
        // The closing 1 limits the fault to one request. The retry further down relies on such a
        // limit to get a normal answer.
        f.server.injectFault(Fault { "GET", recentPath, 503, {}, false, false, 1 });
        QCoro::waitFor(calls.load());
        QCOMPARE(calls.state().error, QStringLiteral("AppException(SERVER_ERROR): Injected failure"));
        QCOMPARE(calls.state().calls.size(), 50);
        QVERIFY(!calls.state().isLoading);

        // This fault has no status, and it surfaces as UNKNOWN instead of SERVER_ERROR; only the
        // prefix of the text is compared.
        f.server.injectFault(Fault { "GET", recentPath, {}, {}, false, true, 1 });
        QCoro::waitFor(calls.loadMore());
        QVERIFY(calls.state().error->startsWith(QStringLiteral("AppException(UNKNOWN): ")));
        // hasMore and currentPage have to survive the failure, since the next loadMore works from
        // them: 1 + 1 asks for page 2 again.
        QVERIFY(calls.state().hasMore);
        QCOMPARE(calls.state().currentPage, 1);
        QCoro::waitFor(calls.loadMore()); // asks for the same page again, and clears the error
        QCOMPARE(f.server.requests("GET", recentPath).last().queryValue("page"), QStringLiteral("2"));
        QCOMPARE(calls.state().calls.size(), 100);
        QCOMPARE(calls.state().error, std::nullopt);

        // refresh differs from load and loadMore: when it fails, the earlier records are gone and
        // only the error is left.
        f.server.injectFault(Fault { "GET", recentPath, 500, {}, false, false, 1 });
        QCoro::waitFor(calls.refresh());
        QVERIFY(calls.state().calls.isEmpty());
        QCOMPARE(calls.state().error, QStringLiteral("AppException(SERVER_ERROR): Injected failure"));
    }

    // Without signIn the load still finishes normally for its caller; the failure is reported as
    // text in the state.
    void signedOutReadsAsUnauthorized()
    {
        DataFixture f;
        auto &calls = f.container.read(recentCallsProvider);
        QCoro::waitFor(calls.load());
        QCOMPARE(calls.state().error, QStringLiteral("AppException(UNAUTHORIZED): Unauthorized access"));
    }

    // One bad record rejects its whole page. The rows that pair a valid record with a bad one show
    // that the valid one isn't kept either.
    void badRecordsFailTheWholePage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not an object") << QByteArray(R"([{"id": 1, "direction": "inbound"}])");
        QTest::newRow("element not an object")
            << QByteArray(R"({"data": [{"id": 1, "direction": "inbound"}, "x"]})");
        QTest::newRow("missing id") << QByteArray(
            R"({"data": [{"id": 1, "direction": "inbound"}, {"direction": "inbound"}]})");
        QTest::newRow("missing direction") << QByteArray(R"({"data": [{"id": 1}]})");
        QTest::newRow("id as text") << QByteArray(R"({"data": [{"id": "1", "direction": "inbound"}]})");
        QTest::newRow("bad date") << QByteArray(
            R"({"data": [{"id": 1, "direction": "inbound", "start_time": "2024-13-45"}]})");
        QTest::newRow("flag as text")
            << QByteArray(R"({"data": [{"id": 1, "direction": "inbound", "has_recording": "no"}]})");
        // has_more may be a boolean, null or absent. The text "false" is an error, not a reason to
        // fall back on the page size.
        QTest::newRow("meta has_more as text")
            << QByteArray(R"({"data": [], "meta": {"has_more": "false"}})");
    }
    void badRecordsFailTheWholePage()
    {
        QFETCH(QByteArray, body);
        DataFixture f;
        f.signIn();
        auto &calls = f.container.read(recentCallsProvider);
        QCoro::waitFor(calls.load());
        // A copy by value, so the comparison below is with the state as it was before the bad
        // page.
        const RecentCallsState loaded = calls.state();
        f.answer("GET", recentPath, body);
        QCoro::waitFor(calls.loadMore());
        QVERIFY2(
            calls.state().error && calls.state().error->startsWith(QStringLiteral("AppException(UNKNOWN): ")),
            qPrintable(calls.state().errorText()));
        QCOMPARE(calls.state().calls, loaded.calls);
        QCOMPARE(calls.state().currentPage, 1);
    }

    // A page asked for before a refresh must not land on the fresh list.
    void pageFromBeforeARefreshIsDropped()
    {
        DataFixture f;
        f.signIn();
        auto &calls = f.container.read(recentCallsProvider);
        QCoro::waitFor(calls.load());
        // The 400 ms delay applies to the next GET only, which is the one for page 2, so the
        // refresh sent after it is answered first.
        f.server.injectFault(
            Fault { "GET", recentPath, {}, std::chrono::milliseconds(400), false, false, 1 });
        auto stale = calls.loadMore();
        // Unlike a second load, refresh goes ahead while another request is in flight.
        QCoro::waitFor(calls.refresh());
        QCOMPARE(calls.state().calls.size(), 50);
        QCoro::waitFor(std::move(stale));
        // The three are the first load, the stale page 2 and the refresh. The stale task has ended
        // by now, so a size of 50 means its records were discarded.
        QCOMPARE(f.count("GET", recentPath), 3);
        QCOMPARE(calls.state().calls.size(), 50);
        QCOMPARE(calls.state().currentPage, 1);
        // A flag left set by the dropped page would make the next loadMore return without a
        // request.
        QVERIFY(!calls.state().isLoading);
        QCoro::waitFor(calls.loadMore());
        QCOMPARE(f.server.requests("GET", recentPath).last().queryValue("page"), QStringLiteral("2"));
        QCOMPARE(calls.state().calls.size(), 100);
    }

    void droppedNotifierIgnoresItsAnswer()
    {
        DataFixture f;
        f.signIn();
        // The delay keeps the answer back until invalidate has run, so the coroutine resumes after
        // its notifier is gone.
        f.server.injectFault(
            Fault { "GET", recentPath, {}, std::chrono::milliseconds(100), false, false, 1 });
        auto pending = f.container.read(recentCallsProvider).load();
        f.container.invalidate(recentCallsProvider);
        QCoro::waitFor(std::move(pending)); // must not touch the deleted notifier
        QCOMPARE(f.container.read(recentCallsProvider).state(), RecentCallsState {});
    }

    // The number lives in the preferences store, not on the server, so no signIn is needed.
    void lastCalledNumber()
    {
        DataFixture f;
        auto &repository = f.container.read(callsRepositoryProvider);
        QCOMPARE(QCoro::waitFor(repository.getLastCalledNumber()), std::nullopt);
        QCoro::waitFor(repository.saveLastCalledNumber(QStringLiteral("+15550142201")));
        QCOMPARE(f.preferences->values.value("last_called_number"), QVariant("+15550142201"));
        QCOMPARE(QCoro::waitFor(repository.getLastCalledNumber()), QStringLiteral("+15550142201"));

        // The store is looked up at call time: the repository was read before the swap, yet it no
        // longer finds the number saved above.
        platform::PluginRegistry empty; // no preferences store: both sides swallow the failure
        Platform::setRegistry(&empty);
        QCoro::waitFor(repository.saveLastCalledNumber(QStringLiteral("1")));
        QCOMPARE(QCoro::waitFor(repository.getLastCalledNumber()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestRecentCalls)
#include "test_recent_calls.moc"
