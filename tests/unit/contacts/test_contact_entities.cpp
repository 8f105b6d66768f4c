/*
 * Checks how contacts, contact pages, quick-access lists and team members are read from JSON,
 * which names and initials are derived from them, and what the create and update inputs send. Most
 * contact cases start from minimalContact, which is altered key by key and read again. Where only
 * acceptance matters, reads() turns an exception into false, so a table can hold good and bad
 * input side by side. Contacts and team members differ in their rules for ids, initials and
 * unknown values, so a result for one does not carry over to the other.
 */
#include "features/contacts/domain/entities/contact.h"
#include "features/contacts/domain/entities/contact_input.h"
#include "features/contacts/domain/entities/team_member.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace olvex;

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

const QByteArray minimalContact = R"({"id": 7, "first_name": "Ann", "phone_number": "+15550100"})";

// insert() replaces a key that already exists, so this can spoil a field of the minimal contact as
// well as add a new one.
QJsonObject withKey(const char *key, const QJsonValue &value)
{
    QJsonObject o = parse(minimalContact);
    o.insert(QString::fromLatin1(key), value);
    return o;
}

// Reduces a read to yes or no and drops the exception's type and message. A row for bad input
// should therefore have a single defect, or it proves nothing about the key it names.
bool reads(const std::function<void()> &read)
{
    try {
        read();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

class TestContactEntities : public QObject {
    Q_OBJECT
private slots:
    void contactReading_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("minimal") << parse(minimalContact) << true;
        QTest::newRow("id 42.0") << withKey("id", 42.0) << true;
        // Contacts cut the fraction, whereas teamMembers_data() has the same 42.5 refused for a
        // team member.
        QTest::newRow("id 42.5 is truncated") << withKey("id", 42.5) << true;
        QTest::newRow("id as text") << withKey("id", "7") << false;
        QTest::newRow("shared") << withKey("type", "shared") << true;
        QTest::newRow("unknown type") << withKey("type", "company") << false;
        QTest::newRow("is_favorite null") << withKey("is_favorite", QJsonValue()) << true;
        QTest::newRow("is_favorite as number") << withKey("is_favorite", 1) << false;
        QTest::newRow("custom_fields as empty list") << withKey("custom_fields", QJsonArray()) << false;
        QTest::newRow("custom_fields object") << withKey("custom_fields", QJsonObject { { "k", 1 } }) << true;
        // Null is refused here though is_favorite accepts it. Empty text is allowed for
        // first_name, as derivedNames_data() shows.
        QTest::newRow("first_name null") << withKey("first_name", QJsonValue()) << false;
        QTest::newRow("phone as number") << withKey("phone_number", 5550100) << false;
        QTest::newRow("bad date") << withKey("created_at", "yesterday") << false;
        QTest::newRow("date with offset") << withKey("created_at", "2024-05-01T10:00:00+02:00") << true;
    }
    void contactReading()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, ok);
        QCOMPARE(reads([&] { Contact::fromJson(json); }), ok);
    }

    void contactDefaultsAndRoundTrip()
    {
        const Contact c = Contact::fromJson(withKey("id", 42.9));
        QCOMPARE(c.id, 42);
        QVERIFY(c.type == ContactType::personal);
        QVERIFY(!c.isFavorite);
        const QJsonObject written = c.toJson();
        // Values that are absent are still written, as null: three keys went in and 22 come out.
        QCOMPARE(written.size(), 22);
        QCOMPARE(written.value("type").toString(), QString("personal"));
        // isNull() is false for a missing key, so this also proves that last_name is present in
        // the output.
        QVERIFY(written.value("last_name").isNull());
        QCOMPARE(Contact::fromJson(written), c);
        QVERIFY(c.toString().startsWith(
            "Contact(id: 42, type: ContactType.personal, firstName: Ann, lastName: null"));
    }

    void unknownTypeNamesTheValue()
    {
        try {
            Contact::fromJson(withKey("type", "company"));
            // Reached when nothing was thrown; without it an accepted type would let the test pass
            // unnoticed.
            QFAIL("read");
        } catch (const std::invalid_argument &e) {
            QVERIFY(QString::fromUtf8(e.what()).contains("company"));
            QVERIFY(QString::fromUtf8(e.what()).contains("personal, shared"));
        }
    }

    // The display name is display_name, then full_name, then first and last name joined, with
    // empty texts skipped. Initials come from the server or else from first and last name, not
    // from the name displayed.
    void derivedNames_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("initials");
        // The initial A is taken from first_name Ann; neither Dr. nor Lee, which appears only in
        // full_name, contributes.
        QTest::newRow("display over full")
            << QJsonObject { { "display_name", "Dr. Ann" }, { "full_name", "Ann Lee" } } << "Dr. Ann"
            << "A";
        QTest::newRow("empty display falls back")
            << QJsonObject { { "display_name", "" }, { "full_name", "Ann Lee" } } << "Ann Lee"
            << "A";
        QTest::newRow("first only") << QJsonObject {} << "Ann"
                                    << "A";
        QTest::newRow("first and last")
            << QJsonObject { { "first_name", "ann" }, { "last_name", "lee" } } << "ann lee"
            << "AL";
        // Initials from the server are kept as they are, while computed ones are upper-cased, as
        // ann lee giving AL shows.
        QTest::newRow("server initials kept") << QJsonObject { { "initials", "jd" } } << "Ann"
                                              << "jd";
        QTest::newRow("empty first, no others") << QJsonObject { { "first_name", "" } } << ""
                                                << "";
        // An empty first name leaves no leading blank in the display name and no gap in the
        // initials.
        QTest::newRow("empty first, last")
            << QJsonObject { { "first_name", "" }, { "last_name", "lee" } } << "lee"
            << "L";
    }
    void derivedNames()
    {
        QFETCH(QJsonObject, extra);
        QJsonObject json = parse(minimalContact);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            json.insert(it.key(), it.value());
        const Contact c = Contact::fromJson(json);
        QTEST(c.computedDisplayName(), "displayName");
        QTEST(c.computedInitials(), "initials");
    }

    void pagesAndQuickAccess()
    {
        // A template, not valid JSON by itself: %1 takes the list elements and %2 the text after
        // per_page. The helper copies it before replacing, and fills %1 first, so an element must
        // not contain %2 itself.
        const QByteArray page = R"({"data": [%1], "current_page": 1, "last_page": 3, "per_page": 50%2})";
        const auto pageWith = [&](const QByteArray &element, const QByteArray &tail) {
            return parse(QByteArray(page).replace("%1", element).replace("%2", tail));
        };
        QCOMPARE(PaginatedContacts::fromJson(pageWith(minimalContact, ", \"total\": 120")).total, 120);
        // The same page without total is refused, so total is required here, unlike in the calls
        // page.
        QVERIFY(!reads([&] { PaginatedContacts::fromJson(pageWith(minimalContact, "")); }));
        // One bad contact fails the whole page.
        QVERIFY(!reads([&] {
            // The second contact fails through its unknown type x; the first contact and the
            // page's own keys are valid.
            PaginatedContacts::fromJson(pageWith(minimalContact
                    + ", {\"id\": 8, \"type\": \"x\", \"first_name\": \"B\", \"phone_number\": \"1\"}",
                ", \"total\": 2"));
        }));
        const QuickAccessContacts empty = QuickAccessContacts::fromJson({});
        QVERIFY(empty.favorites.isEmpty() && empty.recent.isEmpty() && empty.frequent.isEmpty());
        QVERIFY(!reads([&] { QuickAccessContacts::fromJson(parse(R"({"recent": {}})")); }));
        QCOMPARE(QuickAccessContacts::fromJson(empty.toJson()), empty);
    }

    // Keys without a value are sent as null and not left out, so the body has eleven keys for
    // create and update alike.
    void createBodyHasElevenKeysWithNulls()
    {
        CreateContactInput input;
        input.type = ContactType::shared;
        input.firstName = "Ann";
        input.phoneNumber = "+15550100";
        const QJsonObject body = input.toBody().toObject();
        QCOMPARE(body.keys().size(), 11);
        // On the wire in their own order, not sorted.
        QStringList wireOrder;
        const QByteArray text = input.toBody().toJson();
        // Collects the keys in the order of the text, which toObject() cannot show because
        // QJsonObject sorts them. The pattern wants a colon right after the closing quote, so
        // string values are not picked up.
        for (const QRegularExpressionMatch &m : QRegularExpression(R"re("([a-z_]+)":)re").globalMatch(text))
            wireOrder << m.captured(1);
        QCOMPARE(wireOrder,
            (QStringList { "type", "first_name", "last_name", "company", "title", "phone_number",
                "mobile_number", "email", "address", "notes", "is_favorite" }));
        QCOMPARE(QJsonDocument::fromJson(text).object(), body);
        QCOMPARE(body.value("type").toString(), QString("shared"));
        QCOMPARE(body.value("is_favorite"), QJsonValue(false));
        int nulls = 0;
        // Four of the eleven keys have a value: type, first_name, phone_number and is_favorite,
        // which is false by default. That leaves 7 nulls.
        for (const QJsonValue &v : body)
            nulls += v.isNull();
        QCOMPARE(nulls, 7);
        QVERIFY(input.toString().startsWith(
            "CreateContactInput(type: ContactType.shared, firstName: Ann, lastName: null"));

        // With nothing set even type is null, whereas the create input above was given one.
        UpdateContactInput update;
        QVERIFY(update.toBody().toObject().value("type").isNull());
        QCOMPARE(update.toBody().toObject().keys().size(), 11);
    }

    // Initials are the first letters of the first and last word, upper-cased, so Mary Ann Smith
    // gives MS. Any status that is absent, null or not matched becomes offline and does not fail
    // the read.
    void teamMembers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<int>("status");
        const int offline = int(PresenceStatus::offline);
        QTest::newRow("three words") << QByteArray(
            R"({"id": 1, "name": "Mary Ann Smith", "presence": {"status": "available"}})")
                                     << true << "MS" << int(PresenceStatus::available);
        QTest::newRow("one word") << QByteArray(
            R"({"id": 1, "name": "bob", "presence": {"status": "on_call"}})")
                                  << true << "B" << int(PresenceStatus::onCall);
        // A name of blanks gives a question mark, while a missing name gives U; the two cases are
        // not the same.
        QTest::newRow("blanks only") << QByteArray(
            R"({"id": 1, "name": "   ", "presence": {"status": "dnd"}})")
                                     << true << "?" << int(PresenceStatus::dnd);
        // Repeated and outer blanks make no empty words, so the last word is still lee.
        QTest::newRow("double blank")
            << QByteArray(R"({"id": 1, "name": " ann  lee ", "presence": {"status": "away"}})") << true
            << "AL" << int(PresenceStatus::away);
        QTest::newRow("no name") << QByteArray(R"({"id": 1})") << true << "U" << offline;
        // Status is matched by exact case: ON_CALL is unknown and falls back to offline, though
        // on_call is recognised.
        QTest::newRow("upper-case status")
            << QByteArray(R"({"id": 1, "name": "X", "presence": {"status": "ON_CALL"}})") << true << "X"
            << offline;
        QTest::newRow("presence null")
            << QByteArray(R"({"id": 1, "name": "X", "presence": null})") << true << "X" << offline;
        QTest::newRow("status null") << QByteArray(R"({"id": 1, "name": "X", "presence": {"status": null}})")
                                     << true << "X" << offline;
        // Qt's parser keeps 42.0 as the integer 42, so only a fraction is seen as "not an integer".
        QTest::newRow("id 42.5 refused")
            << QByteArray(R"({"id": 42.5, "name": "X"})") << false << "" << offline;
        QTest::newRow("id missing") << QByteArray(R"({"name": "X"})") << false << "" << offline;
    }
    void teamMembers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        std::optional<TeamMember> m;
        QCOMPARE(reads([&] { m = TeamMember::fromJson(parse(json)); }), ok);
        // After a refused read m is still empty and must not be dereferenced. The initials and
        // status in such rows are fillers that go unchecked.
        if (!ok)
            return;
        QTEST(m->initials(), "initials");
        QTEST(int(m->status), "status");
    }

    void teamAnswer()
    {
        QVERIFY(TeamPresenceResponse::fromJson(parse(R"({"total_users": 0})")).users.isEmpty());
        // The server's order is kept: id 2 came first and stays first, with no sorting by id.
        QCOMPARE(
            TeamPresenceResponse::fromJson(parse(R"({"users": [{"id": 2}, {"id": 1}]})")).users.first().id,
            2);
        // Missing counts are accepted above, but a count that is present must be a whole number:
        // the text 3 and the value 4.5 are both refused.
        QVERIFY(
            !reads([] { TeamPresenceResponse::fromJson(parse(R"({"users": [], "online_count": "3"})")); }));
        QVERIFY(
            !reads([] { TeamPresenceResponse::fromJson(parse(R"({"users": [], "total_users": 4.5})")); }));
    }
};

// Supplies main() with a core application and no GUI. The moc output is included after it because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestContactEntities)
#include "test_contact_entities.moc"
