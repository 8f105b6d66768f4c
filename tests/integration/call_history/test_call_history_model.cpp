#include "data_fixture.h"

#include "features/calls/presentation/history/call_history_model.h"
#include "features/sip/data/sip_service.h"
#include "features/sip/presentation/sip_controller.h"

#include "core/network/api_endpoints.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

using namespace olvex;
using namespace olvex::standin;
using olvex::testing::DataFixture;

namespace {

const QString recent = ApiEndpoints::recentCalls;

// One page in the service's shape: answered inbound calls with ids from `firstId` down.
QByteArray page(int count, qint64 lastPage, qint64 firstId = 100)
{
    QJsonArray calls;
    for (int i = 0; i < count; ++i)
        calls.append(
            QJsonObject { { "id", firstId - i }, { "direction", "inbound" }, { "disposition", "answered" },
                { "status", "completed" }, { "caller_id", "+15550142201" }, { "duration", 30 } });
    // Whether more pages exist follows from the last page number and not from the count: page(3,
    // 4) holds ids 100, 99 and 98 and still says has_more.
    const QJsonObject meta { { "current_page", 1 }, { "last_page", lastPage }, { "per_page", 15 },
        { "total", count }, { "has_more", lastPage > 1 } };
    return QJsonDocument(QJsonObject { { "data", calls }, { "meta", meta } }).toJson(QJsonDocument::Compact);
}

QList<qint64> ids(const CallHistoryModel &m)
{
    QList<qint64> out;
    for (int row = 0; row < m.rowCount(); ++row)
        if (!m.data(m.index(row), CallHistoryModel::IsTrailingRole).toBool())
            out << m.data(m.index(row), CallHistoryModel::CallIdRole).toLongLong();
    return out;
}

QString trailing(const CallHistoryModel &m)
{
    // An empty model has no last row and would give an invalid index here, so views() checks the
    // row count before calling this.
    const QModelIndex last = m.index(m.rowCount() - 1);
    return m.data(last, CallHistoryModel::IsTrailingRole).toBool()
        ? m.data(last, CallHistoryModel::TrailingStateRole).toString()
        : QString("none");
}

} // namespace

class TestCallHistoryModel : public QObject {
    Q_OBJECT
private slots:
    // The engine refuses the call (it reported itself registered but has no agent): the
    // history says so as every other dialler does.
    void aRefusedCallTellsTheEnginesReason()
    {
        DataFixture f;
        f.signIn();
        f.container.read(sipControllerProvider);
        f.container.read(sipServiceProvider).onStatusChanged(SipConnectionStatus::Registered, std::nullopt);
        CallHistoryModel model;
        QSignalSpy messages(&model, &CallHistoryModel::message);
        model.call(QStringLiteral("2125551234"));
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QString("Call failed: Exception: SIP not registered"));
    }

    // Which of the four views shows, with its texts and the trailing row.
    void views_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: the demo history
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("canLoadMore");
        QTest::addColumn<QString>("trailing");
        // canLoadMore is false although more pages exist: in the list the trailing row stands for
        // them.
        QTest::newRow("list, more pages") << QByteArray() << 200 << false << 0 << "list"
                                          << "No recent calls" << false << "progress";
        QTest::newRow("panel lists without paging") << QByteArray() << 200 << true << 0 << "list"
                                                    << "No calls yet" << false << "none";
        QTest::newRow("first page failed") << QByteArray() << 500 << false << 0 << "error"
                                           << "No recent calls" << false << "none";
        QTest::newRow("no calls at all") << page(0, 1) << 200 << false << 0 << "empty"
                                         << "No recent calls" << false << "none";
        // The calls from page() are all answered inbound ones, so the missed filter hides all
        // three. Page 1 of 4 still leaves something to load, hence true.
        QTest::newRow("filter leaves none, more on the server") << page(3, 4) << 200 << false << 1 << "empty"
                                                                << "No missed calls" << true << "none";
        QTest::newRow("filter leaves none, last page") << page(3, 1) << 200 << false << 1 << "empty"
                                                       << "No missed calls" << false << "none";
        QTest::newRow("panel: none missed, no paging") << page(3, 4) << 200 << true << 1 << "empty"
                                                       << "No missed calls" << false << "none";
        QTest::newRow("outgoing filter") << page(3, 1) << 200 << false << 3 << "empty"
                                         << "No outgoing calls" << false << "none";
    }
    void views()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, panel);
        QFETCH(int, filter);
        QFETCH(QString, view);
        QFETCH(QString, title);
        QFETCH(bool, canLoadMore);
        QFETCH(QString, trailing);
        DataFixture f;
        f.signIn();
        if (!body.isEmpty())
            f.answer("GET", recent, body);
        if (status != 200)
            f.server.injectFault({ .method = "GET", .path = recent, .status = status });
        CallHistoryModel m;
        // Set before the filter, because the choice of filters depends on it: a panel ignores
        // filter 3, as the end of this test checks.
        m.setPanel(panel);
        m.setFilter(filter);
        QCOMPARE(m.filter(), filter);
        m.load();
        // load() enters the loading view before it returns, so this needs no polling, and the wait
        // below cannot end on the view from before the load.
        QCOMPARE(m.view(), QString("loading"));
        QTRY_VERIFY_WITH_TIMEOUT(m.view() != u"loading", 3000);
        QCOMPARE(m.view(), view);
        QCOMPARE(m.emptyTitle(), title);
        QCOMPARE(m.canLoadMore(), canLoadMore);
        QCOMPARE(m.errorText().isEmpty(), view != u"error");
        // The function needs its qualified name because the fetched local "trailing" hides it.
        QCOMPARE(m.rowCount() == 0 ? QString("none") : ::trailing(m), trailing);

        // The chips: as many as the view has filters, the chosen one selected; the panel has
        // no incoming or outgoing filter.
        QAbstractListModel &chips = *m.filters();
        QCOMPARE(chips.rowCount(), panel ? 2 : 4);
        // A chip's row number is its filter's value, so just the row equal to the filter may be
        // selected.
        for (int row = 0; row < chips.rowCount(); ++row)
            QCOMPARE(chips.data(chips.index(row), CallFilterListModel::SelectedRole).toBool(), row == filter);
        // The panel's two chips are rows 0 and 1, so it keeps the filter it had, while the full
        // view switches to 3.
        m.setFilter(3);
        QCOMPARE(m.filter(), panel ? filter : 3);
    }

    // A failed page turns the trailing row into "Retry"; rebuilds and the row coming into view
    // again ask nothing until the user retries.
    void aFailedPageOffersRetryWithoutAStorm()
    {
        DataFixture f;
        f.signIn();
        CallHistoryModel m;
        m.load();
        QTRY_COMPARE_WITH_TIMEOUT(m.view(), QString("list"), 3000);
        QCOMPARE(ids(m).size(), 50);
        QCOMPARE(trailing(m), QString("progress"));

        // Injected after the first page has arrived, so it hits the request for the second. It is
        // spent on that one request, which is why the retry below succeeds.
        f.server.injectFault({ .method = "GET", .path = recent, .status = 503 });
        m.trailingShown();
        QTRY_COMPARE_WITH_TIMEOUT(trailing(m), QString("retry"), 3000);
        QCOMPARE(f.count("GET", recent), 2);
        QCOMPARE(m.view(), QString("list")); // what was shown stays
        for (int i = 0; i < 5; ++i) {
            m.trailingShown();
            m.setFilter(i % 2); // every filter change rebuilds the rows
        }
        m.setFilter(0);
        // Gives a stray request time to reach the server; without the pause the count could be
        // compared before it was logged.
        QTest::qWait(200);
        QCOMPARE(f.count("GET", recent), 2);
        QCOMPARE(trailing(m), QString("retry"));

        m.loadMore(); // "Retry"
        QTRY_COMPARE_WITH_TIMEOUT(ids(m).size(), 100, 3000);
        QCOMPARE(f.count("GET", recent), 3);
        QCOMPARE(trailing(m), QString("progress"));
        // The retry asks for page 2 again: the failure did not move the page number on, so no
        // calls are skipped.
        QCOMPARE(f.server.requests("GET", recent).last().queryValue("page"), std::optional<QString>("2"));
    }

    // A refresh while a page is on its way: the late page is dropped, not appended.
    void aStalePageIsDropped()
    {
        DataFixture f;
        f.signIn();
        CallHistoryModel m;
        m.load();
        QTRY_COMPARE_WITH_TIMEOUT(m.view(), QString("list"), 3000);
        const QList<qint64> first = ids(m);
        // No status is given, so the answer is a normal page that comes 500 ms late.
        f.server.injectFault(
            { .method = "GET", .path = recent, .status = {}, .delay = std::chrono::milliseconds(500) });
        m.loadMore();
        // The refresh must wait until the server has logged the page request, or the delay could
        // fall on the refresh instead.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", recent), 2, 2000);
        m.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", recent), 3, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(m.view(), QString("list"), 3000);
        QTest::qWait(800); // the delayed page has arrived by now
        // Had the late page been appended, more ids would follow the first page's.
        QCOMPARE(ids(m), first);
        QCOMPARE(trailing(m), QString("progress"));
    }
};

QTEST_GUILESS_MAIN(TestCallHistoryModel)
#include "test_call_history_model.moc"
