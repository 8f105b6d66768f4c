#include "data_fixture.h"

#include <large_account.h>
#include <olvex/test/settle.h>

#include "features/messaging/data/messaging_repository.h"

#include "core/error/app_exception.h"
#include "core/network/api_endpoints.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace olvex;
using namespace olvex::standin;
using olvex::testing::DataFixture;

namespace {

// Conversation ids of the stand-in's demo data for user 1, line 7.
constexpr qint64 jordan = 900; // ends with a photo
constexpr qint64 harborLabs = 905; // 45 messages

// The text form of the call's failure. (QCoro's waitFor never returns from a task that
// throws, so the failure is caught inside a coroutine.)
template <class T> QCoro::Task<QString> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const NetworkException &e) {
        co_return e.toString();
    } catch (...) {
        // Other exception types get a fixed text, so a comparison with the expected message fails
        // visibly instead of the exception leaving the coroutine.
        co_return QStringLiteral("not a NetworkException");
    }
    co_return QStringLiteral("no failure");
}

} // namespace

class TestMessagingApi : public QObject {
    Q_OBJECT
private slots:
    void contactSearchQuery_data()
    {
        QTest::addColumn<QVariant>("favorites");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("rawQuery");
        QTest::addColumn<int>("rows");
        QTest::newRow("nothing") << QVariant() << ""
                                 << "" << 6;
        // Switching the filter off sends the same request as leaving it out: no query at all, and
        // all 6 contacts come back.
        QTest::newRow("favourites off") << QVariant(false) << ""
                                        << "" << 6;
        QTest::newRow("favourites only") << QVariant(true) << ""
                                         << "favorites=true" << 2;
        QTest::newRow("search") << QVariant() << "ra"
                                << "search=ra" << 1;
        QTest::newRow("both") << QVariant(true) << "Jordan"
                              << "search=Jordan&favorites=true" << 1;
        // A bare plus sign in a query is commonly read as a space, so it must travel as %2B; the 6
        // rows show that the server searched for the number with its plus.
        QTest::newRow("plus sign arrives") << QVariant() << "+1555014220"
                                           << "search=%2B1555014220" << 6;
    }
    void contactSearchQuery()
    {
        QFETCH(QVariant, favorites);
        QFETCH(QString, search);
        QFETCH(QString, rawQuery);
        QFETCH(int, rows);
        DataFixture f;
        f.signIn();
        auto &repository = f.container.read(messagingRepositoryProvider);
        // Keeps "not given" apart from false: an invalid QVariant becomes nullopt and a valid one
        // its bool.
        const auto flag = favorites.isValid() ? std::optional<bool>(favorites.toBool()) : std::nullopt;
        const SmsContactsResponse found = QCoro::waitFor(repository.fetchContacts(flag, search));
        QCOMPARE(found.data.size(), rows);
        QCOMPARE(found.meta->total, rows);
        const Request sent = f.server.requests().last();
        QCOMPARE(sent.rawQuery, rawQuery);
        // An empty query must also leave out the question mark, which rawQuery alone would not
        // show.
        QVERIFY(sent.url.toString().contains('?') == !rawQuery.isEmpty());
    }

    void messagesPageBackwards()
    {
        DataFixture f;
        f.signIn();
        auto &repository = f.container.read(messagingRepositoryProvider);
        MessagesResponse page = QCoro::waitFor(repository.fetchMessages(harborLabs));
        QCOMPARE(f.server.requests().last().rawQuery, QString());
        QList<qint64> seen;
        int pages = 1;
        for (;;) {
            // Guards the calls to first() and last() below, which need at least one message.
            QVERIFY(!page.messages.isEmpty());
            QVERIFY(page.messages.first().createdAt <= page.messages.last().createdAt); // oldest first
            // Pages arrive newest page first, but each is oldest first inside. Walking a page from
            // its end and prepending keeps seen in order: with 12 in seen and a page of 10 and 11,
            // it puts 11 and then 10 in front, giving 10, 11, 12.
            for (auto it = page.messages.crbegin(); it != page.messages.crend(); ++it)
                seen.prepend(it->id);
            if (!page.hasMore)
                break;
            // The cursor is the id of the oldest message on this page, so the next page ends just
            // before it. The check also makes sure that nextCursor has a value before it is
            // dereferenced.
            QCOMPARE(page.nextCursor, QString::number(page.messages.first().id));
            page = QCoro::waitFor(repository.fetchMessages(harborLabs, page.nextCursor->toLongLong()));
            QCOMPARE(f.server.requests().last().rawQuery,
                QStringLiteral("before_id=") + QString::number(seen.first()));
            ++pages;
        }
        // The 45 messages take three pages. The last one reports no more and carries no cursor,
        // which is what ends the loop.
        QCOMPARE(pages, 3);
        QCOMPARE(seen.size(), 45);
        QCOMPARE(page.nextCursor, std::nullopt);

        const MessagesResponse photo = QCoro::waitFor(repository.fetchMessages(jordan));
        const QString picture = f.server.baseUrl() + "/media/mms/insurance-card.png";
        QCOMPARE(photo.messages.last().attachments, QStringList { picture });
        // The stand-in serves the picture itself: nothing of the demo is fetched off the machine.
        QNetworkAccessManager network;
        // Declared after the network manager and so destroyed before it. The order matters because
        // the manager is the reply's parent and would otherwise delete it a second time.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(picture))));
        // Runs the event loop until the download is done or 5 s have passed; a plain check would
        // never let the reply progress.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("image/png"));
        QVERIFY(reply->readAll().startsWith("\x89PNG"));
        QCOMPARE(photo.messages.last().messageType, MessageType::mms);
        QCOMPARE(photo.messages.last().sender->name, QStringLiteral("Jordan Blake"));
    }

    void sendsTextAsJson_data()
    {
        QTest::addColumn<QVariant>("line");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("with line") << QVariant(7)
                                   << QJsonObject { { "content", "See you at 10:30" }, { "type", "sms" },
                                          { "phone_number_id", 7 } };
        // Without a line the phone_number_id key must be missing altogether, not sent as null.
        QTest::newRow("without line")
            << QVariant() << QJsonObject { { "content", "See you at 10:30" }, { "type", "sms" } };
    }
    void sendsTextAsJson()
    {
        QFETCH(QVariant, line);
        QFETCH(QJsonObject, body);
        DataFixture f;
        f.signIn();
        auto &repository = f.container.read(messagingRepositoryProvider);
        const auto lineId = line.isValid() ? std::optional<qint64>(line.toLongLong()) : std::nullopt;
        // The empty file list is what makes the message go out as JSON; the next test passes files
        // and gets multipart.
        const TimelineMessage sent = QCoro::waitFor(repository.sendMessage(
            jordan, QStringLiteral("See you at 10:30"), {}, lineId, QStringLiteral("sms")));
        QCOMPARE(sent.content, QStringLiteral("See you at 10:30"));
        QCOMPARE(sent.direction, MessageDirection::outbound);
        QCOMPARE(sent.conversationId, jordan);
        const Request request = f.server.requests().last();
        QVERIFY(request.header("content-type").startsWith("application/json"));
        // Compared as JSON objects, so the order of the keys on the wire does not matter, but an
        // extra or missing key fails.
        QCOMPARE(request.json(), body);
    }

    void sendsAttachmentsAsMultipart()
    {
        DataFixture f;
        f.signIn();
        auto &repository = f.container.read(messagingRepositoryProvider);
        // Both contents are 8 bytes long, matching the 8 passed with them: three raw bytes plus "
        // jpeg", and the text "%PDF-1.4".
        const QList<AppFile> files { AppFile(QByteArray("\xff\xd8\xff jpeg"), QStringLiteral("card.jpg"), 8),
            AppFile(QByteArray("%PDF-1.4"), QStringLiteral("form.pdf"), 8) };
        const TimelineMessage sent = QCoro::waitFor(
            repository.sendMessage(jordan, QStringLiteral("Both sides"), files, 7, QStringLiteral("sms")));
        QCOMPARE(sent.attachments.size(), 2);
        QCOMPARE(sent.messageType, MessageType::mms);

        const Request request = f.server.requests().last();
        QVERIFY(request.header("content-type").startsWith("multipart/form-data"));
        const QList<FormPart> parts = request.formParts();
        // Three text fields and then one part for each of the two files, in the order given.
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts[0].name, QStringLiteral("content"));
        QCOMPARE(parts[0].data, QByteArray("Both sides"));
        QCOMPARE(parts[1].name, QStringLiteral("type"));
        // The call passed "sms", but a message with attachments is sent as "mms".
        QCOMPARE(parts[1].data, QByteArray("mms"));
        QCOMPARE(parts[2].name, QStringLiteral("phone_number_id"));
        QCOMPARE(parts[2].data, QByteArray("7"));
        QCOMPARE(parts[3].name, QStringLiteral("attachments[0]"));
        QCOMPARE(parts[3].fileName, QStringLiteral("card.jpg"));
        QCOMPARE(parts[3].data, files[0].bytes());
        // The file part carries no content type of its own.
        QCOMPARE(parts[3].contentType, QByteArray());
        QCOMPARE(parts[4].name, QStringLiteral("attachments[1]"));
        QCOMPARE(parts[4].fileName, QStringLiteral("form.pdf"));
    }

    void createConversationAcceptsBothShapes()
    {
        DataFixture f;
        f.signIn();
        auto &repository = f.container.read(messagingRepositoryProvider);
        const Conversation created
            = QCoro::waitFor(repository.createConversation(QStringLiteral("+15550199999"), 8));
        QCOMPARE(created.externalNumber, QStringLiteral("+15550199999"));
        QCOMPARE(f.server.requests().last().json(),
            QJsonObject({ { "external_number", "+15550199999" }, { "phone_number_id", 8 } }));

        // This answer is the bare conversation object at the top level, with no "data" around it,
        // and its id must still be found.
        f.answer("POST", ApiEndpoints::smsConversations,
            R"({"id": 77, "name": "New", "external_number": "+15550100000"})", 201);
        QCOMPARE(QCoro::waitFor(repository.createConversation(QStringLiteral("+15550100000"), 8)).id, 77);
    }

    void markAsReadPostsNothing()
    {
        DataFixture f;
        f.signIn();
        auto &repository = f.container.read(messagingRepositoryProvider);
        QCoro::waitFor(repository.markAsRead(jordan));
        const Request request = f.server.requests().last();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, ApiEndpoints::smsMarkAsRead(jordan));
        QVERIFY(request.body.isEmpty());
        // Loads the inbox again to see the effect on the server, not just the request that was
        // sent.
        const auto inbox = QCoro::waitFor(repository.fetchConversations(7));
        for (const Conversation &c : inbox) {
            if (c.id == jordan)
                QCOMPARE(c.unreadCount, 0);
        }
    }

    // Far over the 10 MB that bounds every other answer, read off the UI thread.
    void anInboxOf50000ConversationsLoads()
    {
        DataFixture f;
        // Grows the account of user 1, which signIn uses by default. The demo conversations stay,
        // hence the check for at least 50000 rows and the search for one of the demo ids.
        standin::growAccount(f.server, 1, { .conversations = 50000 });
        f.signIn();
        auto &repository = f.container.read(messagingRepositoryProvider);
        // Given 60 s because of the size of the answer. The outcome holds either a failure or a
        // value, and both are checked before the value is used.
        const testing::Outcome<ConversationRows> loaded
            = testing::settle(repository.fetchConversations(7), std::chrono::seconds(60));
        QVERIFY(!loaded.failure && loaded.value);
        const ConversationRows &inbox = *loaded.value;
        QVERIFY(inbox.size() >= 50000);
        QVERIFY(
            std::any_of(inbox.cbegin(), inbox.cend(), [](const Conversation &c) { return c.id == jordan; }));
    }

    void failuresArriveAsNetworkExceptions_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The server's message names only what is missing; the "not found" ending of the expected
        // text is added on this side.
        QTest::newRow("not found") << QByteArray(R"({"message": "Conversation"})") << 404
                                   << "AppException(NOT_FOUND): Conversation not found";
        // The status is 200, so this failure comes from reading the body: a message type outside
        // the known ones is refused rather than replaced by a default.
        QTest::newRow("unknown message type") << QByteArray(
            R"({"data": [{"id": 1, "direction": "inbound", "created_at": "2024-06-15T10:00:00Z", "message_type": "fax"}]})")
                                              << 200
                                              << "AppException(UNKNOWN): 'message_type' has an unknown "
                                                 "value: fax";
        // A 422 answer has no code of its own, so the text shows null in its place and passes the
        // server's message on unchanged.
        QTest::newRow("validation") << QByteArray(R"({"message": "The content field is required."})") << 422
                                    << "AppException(null): The content field is required.";
    }
    void failuresArriveAsNetworkExceptions()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        DataFixture f;
        f.signIn();
        f.answer("GET", ApiEndpoints::smsConversationMessages(jordan), body, status);
        auto &repository = f.container.read(messagingRepositoryProvider);
        // failureOf turns the exception into a returned string inside a coroutine, because waitFor
        // would never come back from a task that throws.
        QCOMPARE(QCoro::waitFor(failureOf(repository.fetchMessages(jordan))), text);
    }
};

QTEST_GUILESS_MAIN(TestMessagingApi)
#include "test_messaging_api.moc"
