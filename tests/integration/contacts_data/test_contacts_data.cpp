// The contacts REST client, the cached queries and the form notifier over the stand-in.
#include "data_fixture.h"

#include "features/calls/presentation/phone/caller_id_model.h"
#include "features/contacts/data/contacts_repository.h"
#include "features/contacts/presentation/providers/contact_form_notifier.h"
#include "features/contacts/presentation/providers/contacts_providers.h"
#include "features/messaging/data/messaging_api.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "core/error/app_exception.h"
#include "core/network/api_endpoints.h"

#include <olvex/test/log_capture.h>
#include <olvex/test/settle.h>

#include <QSignalSpy>

using namespace olvex;
using namespace olvex::standin;
using namespace olvex::testing;

namespace {

constexpr qint64 firstOfAlex = 1001; // the stand-in's first contact of user 1

// Both paths name the same contact. They serve to install answers and to count requests in the
// log.
const QString contactPath = ApiEndpoints::contactById(firstOfAlex);
const QString favoritePath = ApiEndpoints::contactToggleFavorite(firstOfAlex);

// The text of the NetworkException a call raised; empty when it succeeded.
template <class T> QString networkFailure(QCoro::Task<T> task)
{
    // settle runs the task to its end and returns either its value or its exception, so a failing
    // call doesn't unwind through the test.
    const auto outcome = settle(std::move(task));
    if (!outcome.failure)
        return {};
    // An exception_ptr can be inspected only by rethrowing it. The catch-all turns any other type
    // into a text that matches no expected failure, so the caller's check fails instead of the
    // exception escaping.
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const NetworkException &e) {
        return e.toString();
    } catch (...) {
        return QStringLiteral("not a NetworkException");
    }
}

CreateContactInput annInput()
{
    CreateContactInput input;
    input.type = ContactType::personal;
    input.firstName = "Ann";
    input.lastName = "Zed";
    input.phoneNumber = "+15550199";
    return input;
}

// Runs the event loop until the query stops loading, and returns false after five seconds. A query
// that ended in an error counts as settled too, so callers that need data check hasError
// themselves.
template <class T> bool settled(const std::shared_ptr<Query<T>> &q)
{
    return QTest::qWaitFor([&] { return !q->value().isLoading(); }, 5000);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// it is named after, which then runs once per row with a new fixture.
class TestContactsData : public QObject {
    Q_OBJECT
private slots:
    // Fixes the exact query text, with search ahead of per_page. An empty search is sent while an
    // absent one is left out. Reserved characters have to be encoded: a bare plus may be read as a
    // blank, and a bare ampersand would cut the search short and add a second per_page.
    void listQuery_data()
    {
        QTest::addColumn<QVariant>("search");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QString>("rawQuery");
        QTest::newRow("no search") << QVariant() << 50 << "per_page=50";
        QTest::newRow("search first") << QVariant("ann") << 50 << "search=ann&per_page=50";
        QTest::newRow("empty search is sent") << QVariant("") << 200 << "search=&per_page=200";
        QTest::newRow("plus and blank encoded")
            << QVariant("+1 555") << 50 << "search=%2B1%20555&per_page=50";
        QTest::newRow("ampersand stays one value")
            << QVariant("a&per_page=1") << 50 << "search=a%26per_page%3D1&per_page=50";
    }
    void listQuery()
    {
        QFETCH(QVariant, search);
        QFETCH(int, perPage);
        DataFixture f;
        f.signIn();
        // An invalid QVariant means no search and becomes nullopt, which keeps it apart from the
        // empty text.
        const auto text = search.isValid() ? std::optional(search.toString()) : std::nullopt;
        const PaginatedContacts page
            = await(f.container.read(contactsRepositoryProvider).getContacts(text, perPage));
        const auto log = f.server.requests("GET", ApiEndpoints::contacts);
        QCOMPARE(log.size(), 1);
        // QTEST compares with the column of that name in the current row, so rawQuery needs no
        // QFETCH.
        QTEST(log.first().rawQuery, "rawQuery");
        // A search may match fewer contacts than a page holds, so only the upper limit is checked
        // here. The total of 320 is expected only when nothing is searched for.
        QVERIFY(page.data.size() <= perPage);
        QCOMPARE(page.perPage, perPage);
        if (!text)
            QCOMPARE(page.total, 320);
    }

    // A single contact and a toggle result may come wrapped in data or at the root. A body of the
    // wrong shape is a failure even with status 200, and it reaches the caller as a
    // NetworkException like a server error does.
    void answersAndTheirFailures_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure"); // a part of the text; empty: success
        const QByteArray contact = R"({"id": 1001, "first_name": "Ann", "phone_number": "1"})";
        QTest::newRow("contact wrapped")
            << QByteArray("GET") << contactPath << "{\"data\": " + contact + "}" << 200 << "";
        QTest::newRow("contact at root") << QByteArray("GET") << contactPath << contact << 200 << "";
        QTest::newRow("contact data null")
            << QByteArray("GET") << contactPath << QByteArray(R"({"data": null})") << 200
            << "AppException(UNKNOWN)";
        QTest::newRow("contact a list")
            << QByteArray("GET") << contactPath << QByteArray("[]") << 200 << "AppException(UNKNOWN)";
        QTest::newRow("toggle wrapped")
            << QByteArray("POST") << favoritePath << QByteArray(R"({"data": {"id": 7, "is_favorite": true}})")
            << 200 << "";
        QTest::newRow("toggle bare") << QByteArray("POST") << favoritePath
                                     << QByteArray(R"({"id": 7, "is_favorite": true})") << 200 << "";
        QTest::newRow("toggle without flag")
            << QByteArray("POST") << favoritePath << QByteArray(R"({"data": {"id": 7}})") << 200
            << "AppException(UNKNOWN)";
        // Success without anything to parse: a delete must not demand a JSON body.
        QTest::newRow("delete with empty body")
            << QByteArray("DELETE") << contactPath << QByteArray() << 204 << "";
        // Page fields are strict: the text "1" is not taken as a number, and the failure text
        // names the field at fault.
        QTest::newRow("page with a wrong type")
            << QByteArray("GET") << ApiEndpoints::contacts
            << QByteArray(R"({"data": [], "current_page": "1", "last_page": 1, "per_page": 50, "total": 0})")
            << 200 << "current_page";
        QTest::newRow("page without total")
            << QByteArray("GET") << ApiEndpoints::contacts
            << QByteArray(R"({"data": [], "current_page": 1, "last_page": 1, "per_page": 50})") << 200
            << "total";
        // Puts a type in front of the contact's own fields, giving {"type": "x", "id": 1001, ...}.
        // The replacement works on a copy because QByteArray::replace changes its object in place.
        QTest::newRow("unknown type in a page")
            << QByteArray("GET") << ApiEndpoints::contacts
            << "{\"data\": [" + QByteArray(contact).replace("{", "{\"type\": \"x\", ")
                + "], \"current_page\": 1, \"last_page\": 1, \"per_page\": 50, \"total\": 1}"
            << 200 << "Invalid contact type 'x'";
        // A missing users list is accepted, unlike a missing total in a contacts page.
        QTest::newRow("team without users") << QByteArray("GET") << ApiEndpoints::presenceTeam
                                            << QByteArray(R"({"online_count": 0})") << 200 << "";
        QTest::newRow("server error") << QByteArray("GET") << ApiEndpoints::presenceTeam
                                      << QByteArray(R"({"message": "Down"})") << 500 << "SERVER_ERROR";
    }
    // The row's path selects the repository call. contactPath serves both the read and the delete,
    // so there the method decides as well.
    void answersAndTheirFailures()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, failure);
        DataFixture f;
        f.signIn();
        // A row without a body gets a route of its own that replies with the bare status.
        if (body.isEmpty())
            f.server.route(
                method, path, [status](Standin &, const Request &) { return Reply::text({}, status); });
        else
            f.answer(method, path, body, status);
        auto &r = f.container.read(contactsRepositoryProvider);
        QString text;
        if (path == contactPath && method == "GET")
            text = networkFailure(r.getContact(firstOfAlex));
        else if (path == contactPath)
            text = networkFailure(r.deleteContact(firstOfAlex));
        else if (path == favoritePath) {
            // The toggle runs twice, first for its value and then for its failure text; the
            // installed answer serves both requests. The expected id is the 7 from the answer, not
            // the 1001 that was asked for.
            const auto outcome = settle(r.toggleFavorite(firstOfAlex));
            if (!outcome.failure)
                QCOMPARE(*outcome.value, (FavoriteToggle { 7, true }));
            text = networkFailure(r.toggleFavorite(firstOfAlex));
        } else if (path == ApiEndpoints::contacts)
            text = networkFailure(r.getContacts(std::nullopt, 50));
        else
            text = networkFailure(r.getTeamPresence());
        if (failure.isEmpty())
            QCOMPARE(text, QString());
        else
            QVERIFY2(text.contains(failure), qPrintable(text));
    }

    // Watchers with equal keys hold the same Query through shared pointers. The query lasts as
    // long as one of them holds it.
    void queriesAreSharedPerKeyAndDroppedWhenUnwatched()
    {
        DataFixture f;
        f.signIn();
        auto &lists = f.container.read(contactsListProvider);
        auto a = lists.watch({ std::nullopt, 50 });
        auto b = lists.watch({ std::nullopt, 50 });
        auto wide = lists.watch({ std::nullopt, 200 });
        // These are pointers, so the comparison is about identity and not about equal content.
        QCOMPARE(a, b);
        QVERIFY(a != wide);
        QVERIFY(settled(a) && settled(wide));
        // Three watches cost two fetches, as a and b share one.
        QCOMPARE(f.count("GET", ApiEndpoints::contacts), 2);
        QCOMPARE(a->value().value->data.size(), 50);
        QCOMPARE(wide->value().value->data.size(), 200);

        // The last watcher gone, the next watch fetches anew.
        a.reset();
        // Both holders have to let go. With b still held, the query would live on and the next
        // watch would join it without a third request.
        b.reset();
        auto again = lists.watch({ std::nullopt, 50 });
        QVERIFY(again->value().isLoading());
        QVERIFY(settled(again));
        QCOMPARE(f.count("GET", ApiEndpoints::contacts), 3);
    }

    // Two 503 answers and then a good one make three requests. The test watches only once, so the
    // retries come from the query itself.
    void failedFetchIsRetriedWhileWatched()
    {
        DataFixture f;
        f.signIn();
        f.server.injectFault(
            { .method = "GET", .path = ApiEndpoints::presenceTeam, .status = 503, .times = 2 });
        auto team = f.container.read(teamPresenceProvider).watch({});
        // The error is visible between attempts and later gives way to data, so both states are
        // polled for in that order.
        QTRY_VERIFY_WITH_TIMEOUT(team->value().hasError(), 5000);
        QVERIFY(team->value().error.startsWith("AppException("));
        QTRY_VERIFY_WITH_TIMEOUT(team->value().kind == AsyncValue<TeamPresenceResponse>::Kind::Data, 5000);
        QCOMPARE(f.count("GET", ApiEndpoints::presenceTeam), 3);
        QCOMPARE(team->value().value->users.size(), 9);
    }

    // The flag says whether the watched contact itself is fetched again. A create concerns another
    // contact, and after a delete there is nothing left to read, so those two expect no request.
    void mutationsRefetchWhatTheyChange_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("sameContactRefetched");
        QTest::newRow("create") << "create" << false;
        QTest::newRow("update") << "update" << true;
        QTest::newRow("delete") << "delete" << false;
        QTest::newRow("toggle") << "toggle" << true;
    }
    void mutationsRefetchWhatTheyChange()
    {
        QFETCH(QString, operation);
        QFETCH(bool, sameContactRefetched);
        DataFixture f;
        f.signIn();
        // The six queries stay in local variables until the end, because a query without watchers
        // is dropped and would have nothing to refetch.
        auto list = f.container.read(contactsListProvider).watch({ std::nullopt, 50 });
        auto search = f.container.read(contactsListProvider).watch({ QStringLiteral("Ann"), 200 });
        auto quick = f.container.read(quickAccessContactsProvider).watch({});
        auto one = f.container.read(contactByIdProvider).watch(firstOfAlex);
        auto other = f.container.read(contactByIdProvider).watch(firstOfAlex + 1);
        auto team = f.container.read(teamPresenceProvider).watch({});
        QVERIFY(settled(list) && settled(search) && settled(quick) && settled(one) && settled(other)
            && settled(team));
        QVERIFY(!quick->value().hasError() && !one->value().hasError() && !team->value().hasError());
        // Drops the first fetches from the log, so the counts below are refetches alone.
        f.server.clearLog();

        auto &form = f.container.read(contactFormProvider);
        UpdateContactInput update;
        // Assigns only the ContactFields part that both inputs share; the members
        // UpdateContactInput adds are left as they were.
        static_cast<ContactFields &>(update) = annInput();
        bool ok = false;
        if (operation == u"create")
            ok = await(form.createContact(annInput()));
        else if (operation == u"update")
            ok = await(form.updateContact(firstOfAlex, update));
        else if (operation == u"delete")
            ok = await(form.deleteContact(firstOfAlex));
        else
            ok = await(form.toggleFavorite(firstOfAlex));
        QVERIFY(ok);
        QVERIFY(!form.state().isLoading);
        // Only a create or an update leaves a contact in savedContact; a delete or a toggle leaves
        // it empty.
        QCOMPARE(form.state().savedContact.has_value(), operation == u"create" || operation == u"update");

        // Two requests, because the plain list and the search are separate keys on the same path.
        QTRY_COMPARE(f.count("GET", ApiEndpoints::contacts), 2);
        QTRY_COMPARE(f.count("GET", ApiEndpoints::contactsQuickAccess), 1);
        // The counts of zero below can't be polled for, so a stray request gets 100 ms to arrive
        // first.
        QTest::qWait(100);
        QCOMPARE(f.count("GET", contactPath), sameContactRefetched ? 1 : 0);
        QCOMPARE(f.count("GET", ApiEndpoints::contactById(firstOfAlex + 1)), 0);
        QCOMPARE(f.count("GET", ApiEndpoints::presenceTeam), 0);
        // The refetched list shows the change; the old data stayed on show meanwhile.
        QVERIFY(list->value().hasValue());
        // Polled, since the old list may still be on show at this point. The new contact is
        // expected at the head of the list.
        if (operation == u"create")
            QTRY_COMPARE(list->value().value->data.first().firstName, QString("Ann"));
    }

    // One notifier goes through a success, a refusal, a slow delete and a delete that finds
    // nothing, so each step also shows what the one before left behind. The order matters: the
    // last delete fails because the previous one removed the contact.
    void formNotifierFailures()
    {
        DataFixture f;
        f.signIn();
        auto &form = f.container.read(contactFormProvider);
        QVERIFY(await(form.createContact(annInput())));
        QVERIFY(form.state().savedContact);

        // A refused create: the server's text, no saved contact.
        CreateContactInput blank = annInput();
        blank.firstName = "";
        QSignalSpy changes(&form, &ContactFormNotifier::stateChanged);
        QVERIFY(!await(form.createContact(blank)));
        QCOMPARE(form.state().error,
            std::optional<QString>("AppException(null): The first name field is required."));
        // The contact saved by the first create must not outlast the refused one, or it would pass
        // for the result of this attempt.
        QVERIFY(!form.state().savedContact);
        QVERIFY(!form.state().isLoading);

        // The next change clears the old error as soon as it starts.
        f.server.injectFault({ .method = "DELETE",
            .path = "/api/v1/mobile/contacts/{id}",
            .status = {},
            .delay = std::chrono::milliseconds(300) });
        // Held without waiting, so the loading flag and the cleared error can be seen while the
        // delayed answer is pending.
        auto running = form.deleteContact(firstOfAlex);
        QVERIFY(form.state().isLoading);
        QVERIFY(!form.state().error);
        QVERIFY(await(std::move(running)));
        QVERIFY(!form.state().savedContact);

        // A delete of a contact that is gone fails with the not-found text.
        QVERIFY(!await(form.deleteContact(firstOfAlex)));
        QVERIFY(form.state().error->startsWith("AppException(NOT_FOUND)"));
        form.clearError();
        QVERIFY(!form.state().error);
    }

    // The call fails only when its answer is read, after the server has received the POST. The
    // favourite may have changed there, and the quick-access list is fetched again despite the
    // error.
    void failedToggleStillRefreshesTheLists()
    {
        DataFixture f;
        f.signIn();
        auto quick = f.container.read(quickAccessContactsProvider).watch({});
        QVERIFY(settled(quick));
        // The flag is left out of the toggle's answer, which makes parsing fail.
        f.answer("POST", favoritePath, R"({"data": {"id": 1001}})");
        f.server.clearLog();
        auto &form = f.container.read(contactFormProvider);
        QVERIFY(!await(form.toggleFavorite(firstOfAlex)));
        QVERIFY(form.state().error);
        QTRY_COMPARE(f.count("GET", ApiEndpoints::contactsQuickAccess), 1);
    }

    // What a release build prints while the user searches by name and number, answered or not,
    // and picks a line: no searched text, no number.
    void releaseLogKeepsSearchesAndNumbersOut()
    {
        DataFixture f;
        f.signIn();
        // Release builds keep the application's categories at info level; plain debug prints stay on.
        LogCapture log(QStringLiteral("olvex.*.debug=false"));
        auto &contacts = f.container.read(contactsRepositoryProvider);
        auto &sms = f.container.read(messagingApiProvider);
        QVERIFY(!settle(contacts.getContacts(QStringLiteral("Jordan Blake"), 50)).failure);
        QVERIFY(!settle(sms.getContacts(std::nullopt, QStringLiteral("+1 555 0142"))).failure);
        // The third search has to fail, so that whatever is logged on the error path is covered as
        // well as the two answered ones.
        f.server.injectFault({ .method = "GET", .path = ApiEndpoints::smsContacts, .status = 500 });
        QVERIFY(settle(sms.getContacts(true, QStringLiteral("Priya"))).failure);
        auto &conversations = f.container.read(conversationsProvider);
        await(conversations.loadPhoneNumbers());
        CallerIdModel lines;
        // Row 1 exists only with two rows or more, so this check guards the select below. The rows
        // depend on the phone numbers loaded just before.
        QVERIFY(lines.rowCount() > 1);
        lines.select(1);

        // Ports are no one's number (an earlier test's stand-in may still answer a late request).
        const QString text = log.text().remove(QRegularExpression("http://127\\.0\\.0\\.1:[0-9]+"));
        // These two checks show that the requests were logged at all. With an empty capture the
        // searches for forbidden text below would pass and prove nothing.
        QVERIFY2(text.contains("/api/v1/mobile/contacts?search="), qPrintable(text));
        QVERIFY2(text.contains("/api/v1/mobile/sms/contacts?search="), qPrintable(text));
        for (const char *secret : { "Jordan", "Blake", "Priya", "555" })
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive),
                qPrintable(QString::fromLatin1(secret) + " in:\n" + text));
        // Catches numbers the list above doesn't name. Shorter runs, such as a status of 500 or a
        // per_page of 50, are let through.
        QVERIFY2(!text.contains(QRegularExpression("[0-9]{5,}")), qPrintable(text));
    }

    // The create is still waiting for its delayed 500 when the provider is invalidated. Its caller
    // gets false, and the late failure must not show up in the notifier built afterwards.
    void signOutResetLeavesTheNewStateAlone()
    {
        DataFixture f;
        f.signIn();
        f.server.injectFault({ .method = "POST",
            .path = ApiEndpoints::contacts,
            .status = 500,
            .delay = std::chrono::milliseconds(200) });
        auto running = f.container.read(contactFormProvider).createContact(annInput());
        f.container.invalidate(contactFormProvider);
        // Read after the invalidate, so this is the new notifier. A reference taken earlier would
        // belong to the dropped one.
        auto &fresh = f.container.read(contactFormProvider);
        QVERIFY(!await(std::move(running)));
        QCOMPARE(fresh.state(), ContactFormState {});
    }
};

// Starts the tests under a QCoreApplication, which gives the event loop that timers and network
// requests need without a display. The moc file is included after it because the Q_OBJECT class is
// defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestContactsData)
#include "test_contacts_data.moc"
