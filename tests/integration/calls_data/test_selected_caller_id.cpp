/*
 * Checks where the selected caller line comes from, how a choice reaches the server and which
 * number an outgoing call then gets. Reading the provider is enough to start a fetch of the
 * server's active line, so the tests poll for the resulting state, or wait a fixed time where no
 * change is expected. The selection is only an id; turning it into a number also needs the lines
 * held by the conversations notifier, which are loaded by a separate call.
 */
#include "data_fixture.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "core/network/api_endpoints.h"

using namespace olvex;
using namespace olvex::standin;
using olvex::testing::DataFixture;

namespace {

const QString activePath = ApiEndpoints::meActiveNumber;

// A typed empty value, so both sides of a comparison with state() are the same kind of optional.
std::optional<qint64> none()
{
    return std::nullopt;
}

} // namespace

class TestSelectedCallerId : public QObject {
    Q_OBJECT
private slots:
    // The active id comes first, then the first entry of phone_numbers. If the request fails or
    // the payload can't be read, the first loaded messaging line is used, which is 7 here. A
    // readable payload that names nothing leaves the selection empty even with the lines loaded.
    void startsFromTheServersActiveNumber_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("linesLoaded");
        QTest::addColumn<QVariant>("expected");
        const QByteArray lines = R"("phone_numbers": [{"id": 3}, {"id": 5}])";
        QTest::newRow("wrapped in data")
            << QByteArray(R"({"data": {"active_phone_number_id": 7, )" + lines + "}}") << 200 << false
            << QVariant(7);
        QTest::newRow("not wrapped") << QByteArray(R"({"active_phone_number_id": 7, )" + lines + "}") << 200
                                     << false << QVariant(7);
        QTest::newRow("no active line: first listed")
            << QByteArray(R"({"active_phone_number_id": null, )" + lines + "}") << 200 << true << QVariant(3);
        QTest::newRow("first listed has no id")
            << QByteArray(R"({"active_phone_number_id": null, "phone_numbers": [{"id": null}]})") << 200
            << true << QVariant();
        QTest::newRow("nothing named, nothing listed")
            << QByteArray(R"({"data": {"active_phone_number_id": null, "phone_numbers": []}})") << 200 << true
            << QVariant();
        QTest::newRow("null list counts as empty")
            << QByteArray(R"({"data": {"active_phone_number_id": null, "phone_numbers": null}})") << 200
            << true << QVariant();
        QTest::newRow("id as text: first messaging line")
            << QByteArray(R"({"data": {"active_phone_number_id": "7", )" + lines + "}}") << 200 << true
            << QVariant(7);
        QTest::newRow("id as text, lines not loaded")
            << QByteArray(R"({"data": {"active_phone_number_id": "7"}})") << 200 << false << QVariant();
        QTest::newRow("list is an object")
            << QByteArray(R"({"active_phone_number_id": null, "phone_numbers": {}})") << 200 << true
            << QVariant(7);
        QTest::newRow("server error: first messaging line")
            << QByteArray(R"({"message": "down"})") << 500 << true << QVariant(7);
        QTest::newRow("payload is a list") << QByteArray(R"({"data": [7]})") << 200 << true << QVariant(7);
    }
    void startsFromTheServersActiveNumber()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, linesLoaded);
        QFETCH(QVariant, expected);
        DataFixture f;
        f.signIn();
        // This has to come before the provider is read, as that read starts the fetch whose
        // fallback uses the lines.
        if (linesLoaded)
            QCoro::waitFor(f.container.read(conversationsProvider).loadPhoneNumbers()); // lines 7, 8, 9
        f.answer("GET", activePath, body, status);
        auto &selected = f.container.read(selectedCallerIdProvider);
        QCOMPARE(selected.state(), none());
        // The read alone sent this request. The count shows only that it reached the server, so
        // the state needs a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", activePath), 1, 5000);
        if (expected.isValid()) {
            QTRY_COMPARE_WITH_TIMEOUT(selected.state(), std::optional<qint64>(expected.toLongLong()), 5000);
        } else {
            QTest::qWait(200); // the answer changes nothing: give it the time to arrive
            QCOMPARE(selected.state(), none());
        }
    }

    // Only a change to another line is posted. Choosing the current id does nothing on the server,
    // and clearing the choice stays local, so the single POST is the one for 9.
    void selectTellsTheServerAndRefreshesHistory()
    {
        DataFixture f;
        f.signIn();
        auto &selected = f.container.read(selectedCallerIdProvider);
        // Waiting for the server's line, 8, keeps its late answer from replacing the choices made
        // below.
        QTRY_COMPARE_WITH_TIMEOUT(selected.state(), std::optional<qint64>(8), 5000);

        QCoro::waitFor(selected.select(8)); // already selected
        QCOMPARE(f.count("POST", activePath), 0);

        QCoro::waitFor(selected.select(9));
        QCOMPARE(selected.state(), std::optional<qint64>(9));
        const auto posts = f.server.requests("POST", activePath);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().json(), QJsonObject({ { "phone_number_id", 9 } }));
        // Nothing here calls load: the history is fetched as a result of select. Polling spares
        // the test from assuming that select waits for that fetch.
        QTRY_COMPARE_WITH_TIMEOUT(f.container.read(recentCallsProvider).state().calls.size(), 50, 5000);

        QCoro::waitFor(selected.select(std::nullopt));
        QCOMPARE(selected.state(), none());
        QCOMPARE(f.count("POST", activePath), 1);
    }

    // The local choice stays at 7 although the server refused it, and the call history is not
    // fetched after a failed POST.
    void failedSyncKeepsTheChoice()
    {
        DataFixture f;
        f.signIn();
        auto &selected = f.container.read(selectedCallerIdProvider);
        QTRY_COMPARE_WITH_TIMEOUT(selected.state(), std::optional<qint64>(8), 5000);
        f.server.injectFault(Fault { "POST", activePath, 500, {}, false, false, 1 });
        QCoro::waitFor(selected.select(7));
        QCOMPARE(selected.state(), std::optional<qint64>(7));
        // A count of zero can't be polled for, so a stray fetch gets 50 ms to show up first.
        QTest::qWait(50);
        QCOMPARE(f.count("GET", ApiEndpoints::recentCalls), 0);
    }

    void lineChosenBeforeTheAnswerIsReplacedByIt()
    {
        DataFixture f;
        f.signIn();
        // One second leaves select(9) time to finish, POST included, before the first answer
        // arrives and sets 8.
        f.server.injectFault(
            Fault { "GET", activePath, {}, std::chrono::milliseconds(1000), false, false, 1 });
        auto &selected = f.container.read(selectedCallerIdProvider);
        QCoro::waitFor(selected.select(9));
        QCOMPARE(selected.state(), std::optional<qint64>(9));
        QTRY_COMPARE_WITH_TIMEOUT(selected.state(), std::optional<qint64>(8), 5000);
        // Taking over the server's 8 posts nothing back; the one POST is for 9.
        QCOMPARE(f.count("POST", activePath), 1);
    }

    // A number needs a selected id, loaded lines and that id among them. Whichever is missing, the
    // result is nullopt and not an error.
    void callerNumberOfTheSelectedLine()
    {
        DataFixture f;
        f.signIn();
        // The first read at a call start begins the fetch: that call goes out without a number.
        QCOMPARE(resolveSelectedOutboundCallerNumber(f.container), std::nullopt);
        auto &selected = f.container.read(selectedCallerIdProvider);
        QTRY_COMPARE_WITH_TIMEOUT(selected.state(), std::optional<qint64>(8), 5000);
        QCOMPARE(resolveSelectedOutboundCallerNumber(f.container), std::nullopt); // lines not loaded yet

        QCoro::waitFor(f.container.read(conversationsProvider).loadPhoneNumbers());
        QCOMPARE(resolveSelectedOutboundCallerNumber(f.container), QStringLiteral("+15550108000"));
        QCoro::waitFor(selected.select(42)); // not one of the user's lines
        QCOMPARE(resolveSelectedOutboundCallerNumber(f.container), std::nullopt);
        QCoro::waitFor(selected.select(std::nullopt));
        QCOMPARE(resolveSelectedOutboundCallerNumber(f.container), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSelectedCallerId)
#include "test_selected_caller_id.moc"
