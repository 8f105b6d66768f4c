/*
 * Tests the voicemail notifier, its API and its derived texts against the standin server.
 * DataFixture supplies the server and the provider container; after signIn() a test reads the
 * notifier from the container, waits for its coroutines and compares its state with the requests
 * the server logged. Paging, marking and deleting work on the list that load() has fetched, so
 * load() comes first. A function ending in _data fills the table for the test of the same name,
 * which runs once per row.
 */
#include "data_fixture.h"

#include "features/voicemail/data/voicemail_api.h"
#include "features/voicemail/presentation/providers/voicemails_notifier.h"
#include "features/voicemail/presentation/voicemail_list_model.h"

#include "core/json/json_reader.h"
#include "core/network/api_endpoints.h"
#include "core/network/http_failure.h"

#include <olvex/test/peak_memory.h>
#include <olvex/test/settle.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace olvex;
using namespace olvex::standin;
using olvex::testing::DataFixture;

namespace {

const QString listPath = ApiEndpoints::voicemails;

QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Duplicates collapse in a set, so a set as large as the list proves that paging repeated no
// entry.
QSet<qint64> idsOf(const QList<Voicemail> &list)
{
    QSet<qint64> ids;
    for (const Voicemail &v : list)
        ids.insert(v.id);
    return ids;
}

} // namespace

class TestVoicemails : public QObject {
    Q_OBJECT
private slots:
    void readsEntriesAndPagingFigures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isRead");
        QTest::addColumn<bool>("hasMore");
        // A fractional id must still be readable. With no caller_name, the number becomes the
        // display name.
        const QByteArray entry = R"({"id": 7.9, "duration": 65, "caller_number": "+15550100"})";
        QTest::newRow("empty meta: one page, unread without is_read")
            << QByteArray("{\"data\": [" + entry + "], \"meta\": {}}") << true << "+15550100" << false
            << false;
        // Page 1 of 3, so more can be loaded.
        QTest::newRow("more pages") << QByteArray(
            R"({"data": [{"id": 1, "duration": 0, "is_read": true, "caller_name": "Ann"}], "meta": {"current_page": 1, "last_page": 3}})")
                                    << true << "Ann" << true << true;
        // A null name and an absent number both count as no caller. Without last_page, no further
        // page is assumed.
        QTest::newRow("no caller at all: Unknown") << QByteArray(
            R"({"data": [{"id": 1, "duration": 0, "caller_name": null}], "meta": {"current_page": 1}})")
                                                   << true << "Unknown" << false << false;
        // Only null or absent values fall back to another text; an empty string is a value and is
        // shown as it is.
        QTest::newRow("empty name and number stay empty") << QByteArray(
            R"({"data": [{"id": 1, "duration": 0, "caller_name": "", "caller_number": ""}], "meta": {}})")
                                                          << true << "" << false << false;
        // From here on the page is unreadable. One field of the wrong type spoils the whole page,
        // and the name, isRead and hasMore columns are fillers that the test does not reach.
        QTest::newRow("duration as text")
            << QByteArray(R"({"data": [{"id": 1, "duration": "5"}], "meta": {}})") << false << "" << false
            << false;
        QTest::newRow("is_read as number")
            << QByteArray(R"({"data": [{"id": 1, "duration": 5, "is_read": 1}], "meta": {}})") << false << ""
            << false << false;
        QTest::newRow("bad date") << QByteArray(
            R"({"data": [{"id": 1, "duration": 5, "created_at": "yesterday"}], "meta": {}})")
                                  << false << "" << false << false;
        // A missing meta is an error, unlike the empty meta object accepted above.
        QTest::newRow("no meta") << QByteArray(R"({"data": []})") << false << "" << false << false;
        QTest::newRow("no data") << QByteArray(R"({"meta": {}})") << false << "" << false << false;
    }

    void readsEntriesAndPagingFigures()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        QFETCH(QString, name);
        QFETCH(bool, isRead);
        QFETCH(bool, hasMore);
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(voicemailsProvider);
        QCoro::waitFor(notifier.load()); // the demo mailbox first: a bad page must keep it
        const QList<Voicemail> shown = notifier.state().voicemails;
        QVERIFY(!shown.isEmpty());

        // Set only after the first load, so that refresh() is the call that meets this body.
        f.answer("GET", listPath, body);
        QCoro::waitFor(notifier.refresh());
        const VoicemailsState &s = notifier.state();
        QVERIFY(!s.isLoading);
        // An unreadable page sets the error and ends loading, but leaves the entries shown before
        // untouched.
        if (!readable) {
            QCOMPARE(s.errorText(), QString("Failed to load voicemails"));
            QCOMPARE(s.voicemails, shown);
            return;
        }
        QVERIFY(!s.error);
        // A single entry: refresh() replaces the demo list instead of adding to it.
        QCOMPARE(s.voicemails.size(), 1);
        QCOMPARE(s.voicemails.first().displayName(), name);
        QCOMPARE(s.voicemails.first().isRead, isRead);
        QCOMPARE(s.hasMore, hasMore);
        QCOMPARE(s.voicemails.first().timeAgo(), QString()); // no created_at
    }

    void derivedTexts_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("shortDuration");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("timeAgo");
        // The last age that still reads "Just now" in this table is 59 seconds; a date in the
        // future, in the next row, reads the same.
        QTest::newRow("0s, just now") << 0LL << "0s" << 59LL << "Just now";
        QTest::newRow("59s, future") << 59LL << "59s" << -3600LL << "Just now";
        // 90 minutes are cut to whole hours, giving 1h, and in the next row 125 seconds split into
        // 2 * 60 + 5.
        QTest::newRow("1m 0s, 1h") << 60LL << "1m 0s" << 90 * 60LL << "1h ago";
        QTest::newRow("2m 5s, 7d") << 125LL << "2m 5s" << 7 * 86400LL << "7d ago";
        QTest::newRow("8 days") << 1LL << "1s" << 8 * 86400LL << "1w ago";
        // Whole weeks: 30 / 7 gives 4. One day later the text changes to months.
        QTest::newRow("30 days") << 1LL << "1s" << 30 * 86400LL << "4w ago";
        QTest::newRow("31 days") << 1LL << "1s" << 31 * 86400LL << "1mo ago";
        // Whole months of 30 days fit the expected text, as 365 / 30 gives 12. The year begins
        // only at day 366.
        QTest::newRow("365 days") << 1LL << "1s" << 365 * 86400LL << "12mo ago";
        QTest::newRow("366 days") << 1LL << "1s" << 366 * 86400LL << "1y ago";
    }

    void derivedTexts()
    {
        QFETCH(qint64, duration);
        QFETCH(QString, shortDuration);
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, timeAgo);
        // A fixed time passed in as now keeps the ages exact at the table's limits, whatever the
        // real clock says.
        const QDateTime now = at("2025-03-10T12:00:00Z");
        Voicemail v;
        v.duration = duration;
        // A positive age lies before now and a negative one after it: -3600 dates the message one
        // hour ahead.
        v.createdAt = now.addSecs(-ageSeconds);
        QCOMPARE(v.shortDuration(), shortDuration);
        QCOMPARE(v.timeAgo(now), timeAgo);
    }

    void unreadChipText_data()
    {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<QString>("text");
        // A count of zero is left out instead of being shown as 0. Otherwise two spaces stand
        // between the word and the number.
        QTest::newRow("none") << qint64(0) << "Unread";
        QTest::newRow("one") << qint64(1) << "Unread  1";
        QTest::newRow("many") << qint64(128) << "Unread  128";
    }
    void unreadChipText()
    {
        QFETCH(qint64, unread);
        QFETCH(QString, text);
        QCOMPARE(VoicemailListModel::unreadFilterText(unread), text);
    }

    void pagesFilterAndDropStaleAnswers()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(voicemailsProvider);
        QCoro::waitFor(notifier.load());
        QCOMPARE(notifier.state().voicemails.size(), 20);
        QVERIFY(notifier.state().hasMore);
        const qint64 unread = notifier.state().unreadCount;
        QVERIFY(unread > 0);
        // The demo mailbox has 26 entries and a page holds 20, so this second page adds 6 and is
        // the last.
        QCoro::waitFor(notifier.loadMore());
        QCOMPARE(notifier.state().voicemails.size(), 26);
        QCOMPARE(idsOf(notifier.state().voicemails).size(), 26);
        QVERIFY(!notifier.state().hasMore);
        // Index 0 is the request of load(), index 1 that of loadMore().
        QCOMPARE(f.server.requests("GET", listPath).at(1).rawQuery, QString("page=2&per_page=20&status=all"));

        // A slow first page of "all" is overtaken by the "unread" filter: its answer is dropped.
        f.server.injectFault(
            { .method = "GET", .path = listPath, .status = {}, .delay = std::chrono::milliseconds(300) });
        // Not awaited yet, so the delayed request is still open when the filter changes.
        auto slow = notifier.refresh();
        QCoro::waitFor(notifier.setFilter(VoicemailFilter::Unread));
        // Waits for the overtaken refresh to end as well. Checking the state earlier would prove
        // nothing, because the late answer could still replace the list afterwards.
        QCoro::waitFor(std::move(slow));
        QCOMPARE(notifier.state().filter, VoicemailFilter::Unread);
        // unreadCount covers the whole mailbox, not just the loaded page. The sizes agree only
        // while the demo data has at most 20 unread messages, since the filter loads one page.
        QCOMPARE(notifier.state().voicemails.size(), int(unread));
        for (const Voicemail &v : notifier.state().voicemails)
            QVERIFY(!v.isRead);
        QCOMPARE(
            f.server.requests("GET", listPath).last().rawQuery, QString("page=1&per_page=20&status=unread"));

        // The selected filter again asks nothing.
        const auto before = f.count("GET", listPath);
        QCoro::waitFor(notifier.setFilter(VoicemailFilter::Unread));
        QCOMPARE(f.count("GET", listPath), before);
    }

    void failedNextPageWaitsForRetry()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(voicemailsProvider);
        QCoro::waitFor(notifier.load());
        // This fault is spent on one request: the retry below succeeds without anyone removing it.
        f.server.injectFault({ .method = "GET", .path = listPath, .status = 500 });
        QCoro::waitFor(notifier.loadMore());
        // A failed next page is kept apart from a failed load: it has its own flag, leaves error
        // clear and still reports more to load.
        QVERIFY(notifier.state().loadMoreFailed);
        QVERIFY(notifier.state().hasMore);
        QVERIFY(!notifier.state().error);
        const auto before = f.count("GET", listPath);
        QCoro::waitFor(notifier.loadMore()); // a scroll after the failure: no request storm
        QCOMPARE(f.count("GET", listPath), before);
        // Passing true gets past the failure flag. Page 2 is asked for again, so no entries are
        // skipped and 20 + 6 gives 26.
        QCoro::waitFor(notifier.loadMore(true));
        QCOMPARE(f.count("GET", listPath), before + 1);
        QCOMPARE(
            f.server.requests("GET", listPath).last().rawQuery, QString("page=2&per_page=20&status=all"));
        QCOMPARE(notifier.state().voicemails.size(), 26);
    }

    void unreadCountMovesOnRealFlipsOnly()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(voicemailsProvider);
        QCoro::waitFor(notifier.load());
        const qint64 unread = notifier.state().unreadCount;
        const Voicemail first = notifier.state().voicemails.first();
        // The test needs an unread entry at the front; on a read one the first mark could not move
        // the count.
        QVERIFY(!first.isRead);

        QCoro::waitFor(notifier.markAsRead(first.id));
        QCOMPARE(notifier.state().unreadCount, unread - 1);
        QVERIFY(notifier.state().voicemails.first().isRead);
        // The second mark still sends its PUT, hence two requests below, but the count follows
        // changes of isRead and not requests. Counting requests would give unread - 2.
        QCoro::waitFor(notifier.markAsRead(first.id)); // already read
        QCOMPARE(notifier.state().unreadCount, unread - 1);
        QCOMPARE(f.count("PUT", ApiEndpoints::voicemailMarkRead(first.id)), 2);

        QCoro::waitFor(notifier.markAsUnread(first.id));
        QCOMPARE(notifier.state().unreadCount, unread);

        // With an empty path the fault is not tied to one address, so it meets the next PUT
        // whatever id that names.
        f.server.injectFault({ .method = "PUT", .path = {}, .status = 500 });
        QCoro::waitFor(notifier.markAsRead(first.id)); // a failed mark changes nothing
        QCOMPARE(notifier.state().unreadCount, unread);
        QVERIFY(!notifier.state().voicemails.first().isRead);
    }

    void deleteDropsTheEntryOnlyWhenConfirmed()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(voicemailsProvider);
        QCoro::waitFor(notifier.load());
        const Voicemail first = notifier.state().voicemails.first();
        const qint64 unread = notifier.state().unreadCount;

        f.server.injectFault({ .method = "DELETE", .path = {}, .status = 500 });
        // failureOf() yields the failure as text, which is empty when the task succeeded.
        QVERIFY(!testing::failureOf(notifier.remove(first.id)).isEmpty());
        QCOMPARE(notifier.state().voicemails.first(), first);

        // The fault was used up by the first attempt, so the same delete now reaches the server.
        QVERIFY2(testing::failureOf(notifier.remove(first.id)).isEmpty(), "the delete failed");
        QVERIFY(!idsOf(notifier.state().voicemails).contains(first.id));
        // The deleted entry was unread, so the count drops along with the list.
        QCOMPARE(notifier.state().unreadCount, unread - 1);

        // An id no longer listed: the server confirmed, so the list and count stay and it is no failure.
        const auto shown = notifier.state().voicemails;
        // Confirms whatever id it is given, since the id used below is not in the loaded list.
        f.server.route("DELETE", "/api/v1/mobile/voicemails/{id}", [](Standin &, const Request &) {
            return Reply::json(QJsonObject { { "message", "Voicemail deleted" } });
        });
        QVERIFY2(testing::failureOf(notifier.remove(424242)).isEmpty(), "the delete failed");
        // The request must really go out; an id missing from the list is no reason to skip it.
        QCOMPARE(f.count("DELETE", ApiEndpoints::voicemailDetail(424242)), 1);
        QCOMPARE(notifier.state().voicemails, shown);
        QCOMPARE(notifier.state().unreadCount, unread - 1);
    }

    // Audio may be larger than a JSON answer, but not without end: past its limit it is given up
    // before it is all in memory.
    void audioSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("maxGrowth");
        constexpr qint64 mb = 1024 * 1024;
        // Growth is not checked for an accepted download, so -1 is only a filler.
        QTest::newRow("longer than a JSON answer may be") << 12 * mb << true << true << qint64(-1);
        // The declared length alone is enough to refuse, so hardly any of the 80 MB may reach
        // memory.
        QTest::newRow("declared too large") << 80 * mb << true << false << 6 * mb;
        // Without a declared length the limit is noticed only by counting what arrives. About 50
        // MB may be held by then; 62 MB leaves some room, yet stays well below the full 80 MB.
        QTest::newRow("streamed past the limit") << 80 * mb << false << false << 62 * mb;
    }
    void audioSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, declared);
        QFETCH(bool, accepted);
        QFETCH(qint64, maxGrowth);
        DataFixture f;
        f.signIn();
        f.server.route(
            "GET", "/api/v1/mobile/voicemails/{id}/audio", [size, declared](Standin &, const Request &) {
                return Reply::stream(size, "audio/mpeg", declared);
            });
        QObject owner;
        testing::PeakMemory memory;
        auto outcome = testing::settle(f.container.read(voicemailApiProvider).fetchAudio(725, &owner));
        // The failure is an exception pointer, null on success, so its negation must equal the
        // expected acceptance.
        QCOMPARE(!outcome.failure, accepted);
        if (accepted) {
            QCOMPARE(outcome.value->data.size(), size);
            return;
        }
        // An exception pointer can only be examined by rethrowing it. Checking the message shows
        // that the size limit ended the download and not some other network error.
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const HttpFailure &e) {
            QCOMPARE(
                e.message(), QString("The server sent more than 50 MB in one answer, so it was not loaded."));
        } catch (...) {
            QFAIL("not a failure of the REST client");
        }
        QVERIFY2(memory.growth() < maxGrowth, qPrintable(QString("grew by %1 bytes").arg(memory.growth())));
    }
};

QTEST_GUILESS_MAIN(TestVoicemails)
#include "test_voicemails.moc"
