/*
 * Messaging entities are read from JSON, written back and asked for their display texts. Fixtures
 * are put together from fragments: parse() turns text into an object, conversation() adds fields
 * to a valid base, and s_message is an open object that each user completes. The fromJson
 * functions fill in defaults for absent optional fields and throw JsonError for values of the
 * wrong kind, and that error also passes up from nested objects. The remaining tests cover text
 * sharing between rows, name and initials fallbacks, and paging.
 */
#include "features/messaging/domain/entities/conversation.h"
#include "features/messaging/domain/entities/messages_response.h"
#include "features/messaging/domain/entities/phone_number.h"
#include "features/messaging/domain/entities/sms_contact.h"
#include "features/messaging/domain/entities/timeline_message.h"

#include "core/json/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {

// Stops the whole test program on malformed text. Otherwise a mistyped fixture would become an
// empty object, and a rejection test could pass for the wrong reason.
QJsonObject parse(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", text.constData());
    return doc.object();
}

// Left without its closing brace so that tests can append fields; whoever uses it has to add the
// brace.
const QByteArray s_message
    = "{\"id\": 9, \"direction\": \"inbound\", \"created_at\": \"2024-06-15T10:00:00Z\"";

// Takes further fields without a leading comma, which is added only when there are some. The base
// name "Ann Lee" is what the display tests fall back to.
Conversation conversation(const QByteArray &extra)
{
    return Conversation::fromJson(parse(R"({"id": 1, "name": "Ann Lee", "external_number": "+15550001")"
        + (extra.isEmpty() ? QByteArray() : ", " + extra) + "}"));
}

} // namespace

class TestMessagingEntities : public QObject {
    Q_OBJECT
private slots:
    void defaultsAndTruncation()
    {
        // Counts may be fractional or null: 3.9 is cut to 3, not rounded to 4, and null becomes 0.
        // The id 12.0 is accepted as 12.
        const PhoneNumber line = PhoneNumber::fromJson(parse(R"({"id": 12.0, "number": "+15550100",
            "formatted_number": "(555) 010-0", "unread_messages_count": 3.9, "missed_calls_count": null})"));
        QCOMPARE(line.id, 12);
        QCOMPARE(line.unreadMessagesCount, 3);
        QCOMPARE(line.missedCallsCount, 0);
        QVERIFY(!line.hasActivity && !line.lastActivityAt);
        QVERIFY(line.toString().startsWith(QStringLiteral("PhoneNumber(id: 12, number: +15550100, ")));

        // Only the required fields plus a null count are given, so the checks below show the
        // defaults: type sms, no flags, no contact and no last message.
        const Conversation c = conversation(R"("unread_count": null)");
        QCOMPARE(c.type, QStringLiteral("sms"));
        QCOMPARE(c.unreadCount, 0);
        QVERIFY(!c.isPinned && !c.isMuted && !c.contact && !c.lastMessage);

        // A timeline message has two separate types with separate defaults, "message" for type and
        // sms for messageType.
        const TimelineMessage m = TimelineMessage::fromJson(parse(s_message + "}"));
        QCOMPARE(m.type, QStringLiteral("message"));
        QCOMPARE(m.messageType, MessageType::sms);
        QVERIFY(m.attachments.isEmpty());
        QVERIFY(m.toString().contains(QStringLiteral("direction: MessageDirection.inbound")));
    }

    void rejectsBadValues_data()
    {
        // Names the entity that must refuse the JSON. Each row is otherwise valid, so the error
        // can come from nothing but the named fault.
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("line without number")
            << QByteArray("line") << QByteArray(R"({"id":1,"formatted_number":"x"})");
        // Text is not converted to a number, even when it holds one; the same goes for the count
        // in a later row.
        QTest::newRow("line id as text")
            << QByteArray("line") << QByteArray(R"({"id":"1","number":"1","formatted_number":"x"})");
        QTest::newRow("line count as text")
            << QByteArray("line")
            << QByteArray(R"({"id":1,"number":"1","formatted_number":"x","unread_messages_count":"2"})");
        // A flag must be a real boolean here. The has_more field of a message page is read more
        // loosely, as the paging rows show.
        QTest::newRow("line flag as number") << QByteArray(
            "line") << QByteArray(R"({"id":1,"number":"1","formatted_number":"x","has_activity":1})");
        // Null does not count as a default for a required text, unlike the null counts accepted
        // above.
        QTest::newRow("conversation null name")
            << QByteArray("conversation") << QByteArray(R"({"id":1,"name":null,"external_number":"1"})");
        // The date may be absent, but one that is present and unreadable is an error and is not
        // silently dropped.
        QTest::newRow("conversation bad date")
            << QByteArray("conversation")
            << QByteArray(R"({"id":1,"name":"a","external_number":"1","last_message_at":"soon"})");
        // The fault lies in the nested preview, and it still fails the whole conversation.
        QTest::newRow("preview without direction")
            << QByteArray("conversation")
            << QByteArray(
                   R"({"id":1,"name":"a","external_number":"1","last_message":{"id":2,"created_at":"2024-01-01T00:00:00Z"}})");
        QTest::newRow("contact without id")
            << QByteArray("conversation")
            << QByteArray(R"({"id":1,"name":"a","external_number":"1","contact":{"name":"x"}})");
        // An unknown message type is refused instead of falling back to the sms default used when
        // the field is absent.
        QTest::newRow("message type fax")
            << QByteArray("message") << QByteArray(s_message + R"(, "message_type": "fax"})");
        QTest::newRow("direction sideways")
            << QByteArray("message")
            << QByteArray(R"({"id":9,"direction":"sideways","created_at":"2024-06-15T10:00:00Z"})");
        QTest::newRow("message without created_at")
            << QByteArray("message") << QByteArray(R"({"id":9,"direction":"inbound"})");
        QTest::newRow("sender without name")
            << QByteArray("message") << QByteArray(s_message + R"(, "sender": {"id": 3}})");
        // The field itself must be a list. Unusable entries inside a list are a different matter:
        // they are skipped.
        QTest::newRow("attachments as text")
            << QByteArray("message") << QByteArray(s_message + R"(, "attachments": "a.jpg"})");
        // The data list is required for contacts, while a messages answer without one is read as
        // an empty page.
        QTest::newRow("contacts without data") << QByteArray("contacts") << QByteArray(R"({"meta":{}})");
        // One good row does not save the answer; the second, without an id, fails it as a whole.
        QTest::newRow("contact row without id")
            << QByteArray("contacts") << QByteArray(R"({"data":[{"id":1},{"full_name":"x"}]})");
        QTest::newRow("meta page as text")
            << QByteArray("contacts") << QByteArray(R"({"data":[],"meta":{"total":"3"}})");
    }
    void rejectsBadValues()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, json);
        const QJsonObject o = parse(json);
        // The last branch takes whatever is not named before it, so a new kind needs its own
        // branch or it will be parsed as contacts.
        if (kind == "line")
            QVERIFY_THROWS_EXCEPTION(json::JsonError, PhoneNumber::fromJson(o));
        else if (kind == "conversation")
            QVERIFY_THROWS_EXCEPTION(json::JsonError, Conversation::fromJson(o));
        else if (kind == "message")
            QVERIFY_THROWS_EXCEPTION(json::JsonError, TimelineMessage::fromJson(o));
        else
            QVERIFY_THROWS_EXCEPTION(json::JsonError, SmsContactsResponse::fromJson(o));
    }

    void attachmentsConverterKeepsTextsAndUrls()
    {
        // Of five entries two survive: the plain text and the object with a url. The object
        // without a url, the number and the empty text are left out without an error.
        const TimelineMessage m = TimelineMessage::fromJson(parse(s_message
            + R"(, "attachments": ["a.jpg", {"url": "b.png"}, {"name": "c"}, 5, ""], "message_type": "mms"})"));
        QCOMPARE(m.attachments, QStringList({ "a.jpg", "b.png" }));
        QVERIFY(m.hasMedia());
        QCOMPARE(m.messageType, MessageType::mms);
        // Writing gives plain texts, so {"url": "b.png"} comes back as "b.png" and not in its
        // original shape.
        QCOMPARE(m.toJson().value("attachments").toArray(), QJsonArray({ "a.jpg", "b.png" }));
    }

    void roundTrips()
    {
        const Conversation c
            = conversation(R"("type": "mms", "avatar": "https:\/\/x.test/a.png", "unread_count": 2,
            "is_pinned": true, "last_message_at": "2024-06-15T10:00:00Z",
            "last_message": {"id": 5, "content": "hi", "type": "text", "created_at": "2024-06-15T10:00:00Z", "direction": "outbound"},
            "contact": {"id": 3, "first_name": "Ann", "is_favorite": true, "initials": "AL"})");
        // Compares the entity with itself after writing and reading, which catches a field that
        // toJson or fromJson forgets, provided the fixture sets it. A new field should therefore
        // be added to the fixture too.
        QCOMPARE(Conversation::fromJson(c.toJson()), c);
        // An unset optional field is written as null rather than left out.
        QCOMPARE(c.toJson().value("contact").toObject().value("email"), QJsonValue(QJsonValue::Null));

        const TimelineMessage m = TimelineMessage::fromJson(parse(s_message
            + R"(, "conversation_id": 4, "message_type": "text", "sender": {"id": 2, "name": "Bo"}, "status": "read",
                "timestamp": "2024-06-15T10:00:01Z", "attachments": ["a.jpg"]})"));
        QCOMPARE(TimelineMessage::fromJson(m.toJson()), m);
        // A read message does not count as sent as well, and without a content field there is no
        // content.
        QVERIFY(m.isRead() && !m.isSent() && !m.hasContent());

        const SmsContactsResponse contacts
            = SmsContactsResponse::fromJson(parse(R"({"data": [{"id": 1, "full_name": "Ann"},
            {"id": 2, "last_name": "Lee", "is_favorite": true}], "meta": {"current_page": 1, "total": 2}})"));
        QCOMPARE(SmsContactsResponse::fromJson(contacts.toJson()), contacts);
        // A missing page number stays unset instead of becoming 0.
        QCOMPARE(contacts.meta->lastPage, std::nullopt);

        const PhoneNumber line
            = PhoneNumber::fromJson(parse(R"({"id": 1, "number": "1", "formatted_number": "x",
            "last_activity_at": "2024-06-15T10:00:00Z", "has_activity": true})"));
        QCOMPARE(PhoneNumber::fromJson(line.toJson()), line);
    }

    // A large inbox keeps one copy of each repeated text and of each contact; the rows still
    // compare by value.
    void rowsOfOneAnswerShareTheirTexts()
    {
        // The %1 is filled with a different id per row, so the two conversations differ while
        // their texts repeat.
        const QByteArray row = R"({"id": %1, "name": "a", "external_number": "1",
            "last_message": {"id": 5, "type": "mms", "created_at": "2024-06-15T10:00:00Z", "direction": "inbound"}})";
        // Sharing works across calls that are given the same pool, so one pool has to serve both
        // rows.
        TextPool texts;
        const Conversation a = Conversation::fromJson(parse(QString(row).arg(1).toUtf8()), texts);
        const Conversation b = Conversation::fromJson(parse(QString(row).arg(2).toUtf8()), texts);
        QCOMPARE(a.lastMessage->direction, QString("inbound"));
        // Compares the addresses of the characters. Equal texts alone would not show that they are
        // stored once.
        QCOMPARE(b.lastMessage->direction.constData(), a.lastMessage->direction.constData());
        QCOMPARE(b.lastMessage->type.constData(), a.lastMessage->type.constData());

        // Two contacts built separately with the same fields must make the rows equal; a different
        // id, or no contact at all, must make them differ.
        Conversation withContact = a;
        withContact.contact = ConversationContact { .id = 3, .firstName = QStringLiteral("Ann") };
        Conversation sameContact = a;
        sameContact.contact = ConversationContact { .id = 3, .firstName = QStringLiteral("Ann") };
        QCOMPARE(withContact, sameContact);
        sameContact.contact = ConversationContact { .id = 4, .firstName = QStringLiteral("Ann") };
        QVERIFY(withContact != sameContact);
        QVERIFY(withContact != a);
        const Conversation copy = withContact;
        // Compares addresses: copying a row leaves both copies pointing at one contact object.
        QCOMPARE(&*copy.contact, &*withContact.contact);
    }

    void displayNames_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // The contact's name goes before the conversation's "Ann Lee". The name keeps its case,
        // while the initial is made a capital.
        QTest::newRow("first name only")
            << QByteArray(R"("contact": {"id": 3, "first_name": "ann"})") << "ann"
            << "A";
        // The contact's single name is shown, but initials are built from first and last name, so
        // this gives a question mark and not FD.
        QTest::newRow("name when no first/last")
            << QByteArray(R"("contact": {"id": 3, "name": "Front desk"})") << "Front desk"
            << "?";
        // The two fall back differently: the name moves on to the conversation's, the initials do
        // not, hence "?" beside "Ann Lee".
        QTest::newRow("empty full name falls back")
            << QByteArray(R"("contact": {"id": 3, "first_name": "", "last_name": ""})") << "Ann Lee"
            << "?";
        // Initials sent with the contact are used as they are, even when they do not fit the name.
        QTest::newRow("initials win")
            << QByteArray(R"("contact": {"id": 3, "first_name": "x", "initials": "JD"})") << "x"
            << "JD";
        // Empty initials count as absent and are built from the names: ann lee gives AL.
        QTest::newRow("empty initials ignored")
            << QByteArray(R"("contact": {"id": 3, "first_name": "ann", "last_name": "lee", "initials": ""})")
            << "ann lee"
            << "AL";
        QTest::newRow("last name only") << QByteArray(R"("contact": {"id": 3, "last_name": "lee"})") << "lee"
                                        << "L";
        QTest::newRow("no contact, two words") << QByteArray() << "Ann Lee"
                                               << "AL";
    }
    void displayNames()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, name);
        QFETCH(QString, initials);
        const Conversation c = conversation(extra);
        QCOMPARE(c.displayName(), name);
        QCOMPARE(c.displayInitials(), initials);
    }

    void initialsOfConversationName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // The first two words count, not the first and the last, so the result is AM and not AL.
        QTest::newRow("three words") << "Ann Marie Lee"
                                     << "AM";
        QTest::newRow("one word") << "Ann"
                                  << "A";
        // Two blanks in a row must not produce an empty word, which would take the place of the
        // second initial.
        QTest::newRow("doubled and trailing blanks") << "ann  lee "
                                                     << "AL";
        QTest::newRow("empty") << ""
                               << "?";
    }
    void initialsOfConversationName()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        // A default conversation has no contact, so the initials must come from the name set
        // below.
        Conversation c;
        c.name = name;
        QCOMPARE(c.displayInitials(), initials);
    }

    void lastMessagePreview_data()
    {
        QTest::addColumn<QByteArray>("extra");
        // An invalid QVariant stands for no preview at all, which is different from an empty text.
        QTest::addColumn<QVariant>("text");
        // The fields a preview cannot do without, shared by the rows so that they differ only in
        // content and type.
        const QByteArray at = R"("created_at": "2024-06-15T10:00:00Z", "direction": "inbound")";
        QTest::newRow("none") << QByteArray() << QVariant();
        QTest::newRow("content") << QByteArray(R"("last_message": {"id": 1, "content": "hi", )" + at + "}")
                                 << QVariant("hi");
        // Empty content is replaced by a photo label for mms. The sms row below has nothing to
        // show and gives no preview.
        QTest::newRow("mms without text")
            << QByteArray(R"("last_message": {"id": 1, "content": "", "type": "mms", )" + at + "}")
            << QVariant("📷 Photo");
        QTest::newRow("sms without text")
            << QByteArray(R"("last_message": {"id": 1, "content": "", )" + at + "}") << QVariant();
    }
    void lastMessagePreview()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QVariant, text);
        const auto preview = conversation(extra).lastMessageText();
        // Presence is compared first, so the text is read only when there is one.
        QCOMPARE(preview.has_value(), text.isValid());
        if (preview)
            QCOMPARE(*preview, text.toString());
    }

    void smsContactName_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        // The full name wins even when a first name is present too.
        QTest::newRow("full name") << QByteArray(R"({"id":1,"full_name":"Ann Lee","first_name":"x"})")
                                   << "Ann Lee";
        QTest::newRow("first name only") << QByteArray(R"({"id":1,"first_name":"Ann"})") << "Ann";
        QTest::newRow("last name only") << QByteArray(R"({"id":1,"last_name":"Lee"})") << "Lee";
        // Without a name the result is empty; the id is not used in its place.
        QTest::newRow("nothing") << QByteArray(R"({"id":1})") << "";
    }
    void smsContactName()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, name);
        QCOMPARE(SmsContactDto::fromJson(parse(json)).name(), name);
    }

    void messagesPaging_data()
    {
        QTest::addColumn<QByteArray>("pagination");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QVariant>("cursor");
        // The flag may arrive as text and the cursor as a number: "1" means more pages, and 88 is
        // kept as the text "88".
        QTest::newRow("text 1, cursor number 88")
            << QByteArray(R"(, "pagination": {"has_more": "1", "next_cursor": 88})") << true
            << QVariant("88");
        // Text other than the accepted forms means no more pages and is not an error. Blanks and
        // case do not matter, as " TRUE " in the next row shows.
        QTest::newRow("text yes") << QByteArray(R"(, "pagination": {"has_more": "yes"})") << false
                                  << QVariant();
        QTest::newRow("text TRUE with blanks")
            << QByteArray(R"(, "pagination": {"has_more": " TRUE "})") << true << QVariant();
        QTest::newRow("boolean") << QByteArray(R"(, "pagination": {"has_more": true, "next_cursor": "c-7"})")
                                 << true << QVariant("c-7");
        // Zero is false and a null cursor is no cursor; the next row shows that a number other
        // than 1 also counts as true.
        QTest::newRow("number 0") << QByteArray(R"(, "pagination": {"has_more": 0, "next_cursor": null})")
                                  << false << QVariant();
        QTest::newRow("number 2") << QByteArray(R"(, "pagination": {"has_more": 2})") << true << QVariant();
        // Without paging details the page is taken as the last one.
        QTest::newRow("no pagination") << QByteArray() << false << QVariant();
    }
    void messagesPaging()
    {
        QFETCH(QByteArray, pagination);
        QFETCH(bool, hasMore);
        QFETCH(QVariant, cursor);
        const MessagesResponse page
            = MessagesResponse::fromJson(parse("{\"data\": [" + s_message + "}]" + pagination + "}"));
        QCOMPARE(page.messages.size(), 1);
        QCOMPARE(page.hasMore, hasMore);
        QCOMPARE(page.nextCursor.has_value(), cursor.isValid());
        if (page.nextCursor)
            QCOMPARE(*page.nextCursor, cursor.toString());
    }

    void oneBadMessageFailsThePage()
    {
        QVERIFY(MessagesResponse::fromJson(QJsonObject {}).messages.isEmpty());
        QVERIFY_THROWS_EXCEPTION(json::JsonError,
            MessagesResponse::fromJson(parse("{\"data\": [" + s_message + "}, {\"id\": 2}]}")));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, MessagesResponse::fromJson(QJsonArray {}));
    }
};

QTEST_GUILESS_MAIN(TestMessagingEntities)
#include "test_messaging_entities.moc"
