#include "data_fixture.h"

#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "core/network/api_endpoints.h"

using namespace olvex;
using namespace olvex::standin;
using olvex::testing::DataFixture;

namespace {

const QString linesPath = ApiEndpoints::smsPhoneNumbers;
QString conversationsPath(qint64 line)
{
    return ApiEndpoints::smsPhoneNumberConversations(line);
}

// Keeps the order of the rows, so one comparison checks both which conversations are there and how
// they are sorted.
QList<qint64> idsOf(const ConversationRows &conversations)
{
    QList<qint64> ids;
    for (const Conversation &c : conversations)
        ids.append(c.id);
    return ids;
}

} // namespace

class TestConversations : public QObject {
    Q_OBJECT
private slots:
    void firstLoadSelectsTheFirstLineAndLoadsItsInbox()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(conversationsProvider);
        QCOMPARE(notifier.state(), ConversationsState {});
        QCOMPARE(f.server.requests().size(), 0); // building it asks for nothing

        QCoro::waitFor(notifier.loadPhoneNumbers());
        const ConversationsState &s = notifier.state();
        QCOMPARE(s.phoneNumbers.size(), 3);
        QCOMPARE(s.phoneNumbers.at(0).number, QStringLiteral("+15550107000"));
        QCOMPARE(s.phoneNumbers.at(0).unreadMessagesCount, 3);
        QCOMPARE(s.selectedPhoneNumberId, 7);
        QCOMPARE(s.conversations.size(), 6);
        QVERIFY(!s.isLoading && !s.isLoadingConversations && !s.error);
        // Compares each neighbouring pair, newest first. A conversation without a date counts as
        // 1970, so it may stand only after the dated ones.
        for (qsizetype i = 1; i < s.conversations.size(); ++i) {
            const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
            QVERIFY(s.conversations[i - 1].lastMessageAt.value_or(epoch)
                >= s.conversations[i].lastMessageAt.value_or(epoch));
        }
        QVERIFY(!s.conversations.last().lastMessageAt); // the one without any message goes last
        QCOMPARE(s.conversations.first().lastMessage->type, QStringLiteral("mms")); // ends with a photo
        // The line list has to be asked for first, since its answer decides which inbox to load.
        QVERIFY(f.server.requests().at(0).path == linesPath);
        QCOMPARE(f.count("GET", conversationsPath(7)), 1);
    }

    void aSelectedLineStaysSelected()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(conversationsProvider);
        QCoro::waitFor(notifier.selectPhoneNumber(9));
        QCOMPARE(notifier.state().conversations.size(), 1);
        QCoro::waitFor(notifier.loadPhoneNumbers());
        QCOMPARE(notifier.state().selectedPhoneNumberId, 9);
        QCOMPARE(f.count("GET", conversationsPath(7)), 0);

        f.answer("GET", linesPath,
            R"({"data": [{"id": 8, "number": "+15550108000", "formatted_number": "(555) 010-8000"}]})");
        QCoro::waitFor(notifier.loadPhoneNumbers());
        QCOMPARE(notifier.state().phoneNumbers.size(), 1);
        QCOMPARE(notifier.state().selectedPhoneNumberId, 8); // a line no longer listed gives way to the first
        QCOMPARE(f.count("GET", conversationsPath(8)), 1);
    }

    void emptyOrMissingLineList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray(R"({"data": []})");
        QTest::newRow("no data") << QByteArray(R"({})");
        QTest::newRow("null data") << QByteArray(R"({"data": null})");
    }
    void emptyOrMissingLineList()
    {
        QFETCH(QByteArray, body);
        DataFixture f;
        f.signIn();
        f.answer("GET", linesPath, body);
        auto &notifier = f.container.read(conversationsProvider);
        QCoro::waitFor(notifier.loadPhoneNumbers());
        QCOMPARE(notifier.state().error, std::nullopt);
        QVERIFY(notifier.state().phoneNumbers.isEmpty());
        QCOMPARE(notifier.state().selectedPhoneNumberId, std::nullopt);
        // The line list is the only request: without a line there is no inbox to ask for.
        QCOMPARE(f.server.requests().size(), 1);
    }

    void failedLoadKeepsTheLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("server error") << QByteArray(R"({"message": "Maintenance"})") << 503
                                      << "AppException(SERVER_ERROR): Maintenance";
        // The first entry is valid, but the number 5 in the second is not a string. The whole
        // answer is refused and the lines loaded before stay, instead of a list with one line
        // missing.
        QTest::newRow("one bad line")
            << QByteArray(
                   R"({"data": [{"id": 7, "number": "1", "formatted_number": "1"}, {"id": 8, "number": 5}]})")
            << 200 << "AppException(UNKNOWN): 'number' must be a string, got number";
        QTest::newRow("body is a list")
            << QByteArray(R"([])") << 200 << "AppException(UNKNOWN): 'body' must be an object, got array";
    }
    void failedLoadKeepsTheLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(conversationsProvider);
        QCoro::waitFor(notifier.loadPhoneNumbers());
        // A copy, not a reference, because the second load may change the notifier's state and the
        // checks below need the lines as they were before it.
        const ConversationsState loaded = notifier.state();
        f.answer("GET", linesPath, body, status);
        QCoro::waitFor(notifier.loadPhoneNumbers());
        QCOMPARE(notifier.state().error, error);
        QCOMPARE(notifier.state().phoneNumbers, loaded.phoneNumbers);
        QCOMPARE(notifier.state().conversations, loaded.conversations);
        QVERIFY(!notifier.state().isLoading);
    }

    void loadWhileLoadingWaitsForTheLoadUnderWay()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(conversationsProvider);
        // Not waited for yet: a QCoro task runs at once up to its first suspension, so isLoading
        // is already set on the next line.
        auto first = notifier.loadPhoneNumbers();
        QVERIFY(notifier.state().isLoading);
        QCoro::waitFor(notifier.loadPhoneNumbers());
        // A contact action that waited can rely on a selected line.
        QCOMPARE(notifier.state().selectedPhoneNumberId, 7);
        QVERIFY(!notifier.state().isLoading);
        // Lets the first call finish before the fixture goes away. The task is moved because it
        // cannot be copied.
        QCoro::waitFor(std::move(first));
        // Two calls, one request: the second call joined the load under way instead of starting
        // its own.
        QCOMPARE(f.count("GET", linesPath), 1);
    }

    void sortsByNewestActivity()
    {
        DataFixture f;
        f.signIn();
        // The rows arrive in the order 1, 2, 3. Row 3 is from 11:00 and row 1 from 10:00, while
        // row 2 has no date and goes last, which gives 3, 1, 2.
        f.answer("GET", conversationsPath(8), R"({"data": [
            {"id": 1, "name": "a", "external_number": "1", "last_message_at": "2024-06-15T10:00:00Z"},
            {"id": 2, "name": "b", "external_number": "2", "last_message_at": null},
            {"id": 3, "name": "c", "external_number": "3", "last_message_at": "2024-06-15T11:00:00Z"}]})");
        auto &notifier = f.container.read(conversationsProvider);
        QCoro::waitFor(notifier.selectPhoneNumber(8));
        QCOMPARE(idsOf(notifier.state().conversations), QList<qint64>({ 3, 1, 2 }));
    }

    // A line whose inbox fails shows its failure, never the list of the line left; a failed
    // reload of the same line keeps its own list.
    void aFailedInboxNeverShowsAnotherLinesList()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(conversationsProvider);
        QCoro::waitFor(notifier.loadPhoneNumbers());
        QCOMPARE(notifier.state().conversations.size(), 6);
        f.server.injectFault(Fault { "GET", conversationsPath(9), 404, {}, false, false, 1 });
        QCoro::waitFor(notifier.selectPhoneNumber(9));
        QCOMPARE(notifier.state().selectedPhoneNumberId, 9);
        QCOMPARE(notifier.state().conversations, QList<Conversation>());
        QCOMPARE(
            notifier.state().error, QStringLiteral("AppException(NOT_FOUND): Injected failure not found"));
        QVERIFY(!notifier.state().isLoadingConversations);
        // Reloading the lines (their counts, after a read) keeps saying so.
        QCoro::waitFor(notifier.loadPhoneNumbers());
        QCOMPARE(notifier.state().conversations, QList<Conversation>());
        QCOMPARE(
            notifier.state().error, QStringLiteral("AppException(NOT_FOUND): Injected failure not found"));

        // This refresh gets through, so it must fill the list and clear the old error.
        QCoro::waitFor(notifier.refresh());
        const ConversationRows line9 = notifier.state().conversations;
        QCOMPARE(line9.size(), 1);
        QCOMPARE(notifier.state().error, std::nullopt);
        f.server.injectFault(Fault { "GET", conversationsPath(9), 500, {}, false, false, 1 });
        QCoro::waitFor(notifier.refresh());
        QCOMPARE(notifier.state().conversations, line9);
        QCOMPARE(notifier.state().error, QStringLiteral("AppException(SERVER_ERROR): Injected failure"));
    }

    // The inbox of a line chosen earlier must not show up under the line chosen last.
    void slowInboxOfAnEarlierLineIsDropped()
    {
        DataFixture f;
        f.signIn();
        auto &notifier = f.container.read(conversationsProvider);
        f.server.injectFault(
            Fault { "GET", conversationsPath(7), {}, std::chrono::milliseconds(300), false, false, 1 });
        auto slow = notifier.selectPhoneNumber(7);
        QCoro::waitFor(notifier.selectPhoneNumber(9));
        QCoro::waitFor(std::move(slow));
        QCOMPARE(notifier.state().selectedPhoneNumberId, 9);
        QCOMPARE(notifier.state().conversations.size(), 1);
        QCOMPARE(notifier.state().conversations.first().externalNumber, QStringLiteral("+15550142208"));
    }

    void resetNotifierIgnoresLateAnswers()
    {
        DataFixture f;
        f.signIn();
        // The delay keeps the load under way while the provider is invalidated on the lines below.
        f.server.injectFault(Fault { "GET", linesPath, {}, std::chrono::milliseconds(100), false, false, 1 });
        auto pending = f.container.read(conversationsProvider).loadPhoneNumbers();
        f.container.invalidate(conversationsProvider);
        QCoro::waitFor(std::move(pending));
        QCOMPARE(f.container.read(conversationsProvider).state(), ConversationsState {});
        QCOMPARE(f.count("GET", conversationsPath(7)), 0);
    }
};

QTEST_GUILESS_MAIN(TestConversations)
#include "test_conversations.moc"
