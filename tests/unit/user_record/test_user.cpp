/*
 * Checks how User, with its nested tenant and extension, is read from JSON, written back, compared
 * and printed. Most tests start from a short JSON text that parse() turns into an object for
 * User::fromJson; fullUser is the sample with all members filled in. Two tests, for refused input
 * and for the display name, run once for each row of their data function.
 */
#include "core/json/json_reader.h"
#include "core/models/user.h"

#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {

// Malformed text gives an empty object and no error here, so a slip in a sample shows up later as
// a missing id or email.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// One line per piece: moc does not read multi-line raw strings.
const char *fullUser
    = R"({)"
      R"("id": 7, "email": "alex@example.test", "first_name": "Alex", "last_name": "Morgan",)"
      R"("phone": "+15550100001", "avatar_url": "https://cdn.example.test/a.png", "role": "admin",)"
      R"("tenant_id": 10,)"
      R"("tenant": {"id": 10, "name": "Harbor", "slug": "harbor", "domain": "harbor.test", "status": "active",)"
      R"("created_at": "2024-01-08T09:00:00.000Z", "updated_at": "2024-06-01T12:30:00.000Z"},)"
      R"("extension": {"id": 101, "extension_number": "101", "status": "active", "description": "Front desk",)"
      R"("voicemail_enabled": true, "dnd_enabled": false},)"
      R"("created_at": "2024-01-08T09:15:00.000Z", "updated_at": "2024-06-01T12:30:00.000Z")"
      R"(})";

} // namespace

class TestUser : public QObject {
    Q_OBJECT
private slots:
    // Comparing the JSON itself works only while fullUser holds every member that toJson writes,
    // since absent ones come out as null. A new member of User must be added to the sample. The
    // dates must also keep their form, with milliseconds and Z.
    void roundTripKeepsEveryMember()
    {
        const QJsonObject json = parse(fullUser);
        const User user = User::fromJson(json);
        QCOMPARE(user.toJson(), json);
        QCOMPARE(User::fromJson(user.toJson()), user);
        QCOMPARE(user.tenant->name, QStringLiteral("Harbor"));
        QCOMPARE(user.extension->voicemailEnabled, std::optional<bool>(true));
    }

    // Only id and email are given, yet all 12 top-level members are written, the missing ones as
    // null and not left out.
    void absentValuesAreWrittenAsNull()
    {
        const User user = User::fromJson(parse(R"({"id": 1, "email": "a@b.test"})"));
        const QJsonObject json = user.toJson();
        QCOMPARE(json.keys().size(), 12);
        QVERIFY(json.value("tenant").isNull());
        QVERIFY(json.value("first_name").isNull());
        QVERIFY(json.value("created_at").isNull());
    }

    // An explicit null must give the same User as a missing member, for nested objects as well as
    // for plain values.
    void nullCountsAsAbsent()
    {
        const User missing = User::fromJson(parse(R"({"id": 1, "email": "a@b.test"})"));
        const User nulls = User::fromJson(parse(
            R"({"id": 1, "email": "a@b.test", "tenant": null, "extension": null, "first_name": null, "tenant_id": null, "created_at": null})"));
        QCOMPARE(nulls, missing);
        QVERIFY(!nulls.tenant);
        QVERIFY(!nulls.extension);
    }

    // Fractions are cut off towards zero: 7.9 becomes 7, and -3.7 becomes -3 and not -4. The same
    // holds for the ids of the nested tenant and extension.
    void numbersAreTruncated()
    {
        const User user
            = User::fromJson(parse(R"({"id": 7.9, "email": "a@b.test", "tenant_id": -3.7, )"
                                   R"("tenant": {"id": 10.5, "name": "T"}, "extension": {"id": 101.99}})"));
        QCOMPARE(user.id, 7);
        QCOMPARE(user.tenantId, std::optional<qint64>(-3));
        QCOMPARE(user.tenant->id, 10);
        QCOMPARE(user.extension->id, std::optional<qint64>(101));
    }

    // Each row breaks a single rule and is valid otherwise, so the exception can be traced to the
    // member its name points to.
    void rejectsBadInput_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no id") << QByteArray(R"({"email": "a@b.test"})");
        QTest::newRow("id as text") << QByteArray(R"({"id": "7", "email": "a@b.test"})");
        QTest::newRow("null email") << QByteArray(R"({"id": 7, "email": null})");
        QTest::newRow("email as number") << QByteArray(R"({"id": 7, "email": 5})");
        // An optional member may be missing or null, but a value of the wrong type is an error and
        // is not treated as absent.
        QTest::newRow("optional of wrong type")
            << QByteArray(R"({"id": 7, "email": "a@b.test", "phone": 5550100})");
        QTest::newRow("bad date") << QByteArray(
            R"({"id": 7, "email": "a@b.test", "created_at": "yesterday"})");
        QTest::newRow("tenant not an object")
            << QByteArray(R"({"id": 7, "email": "a@b.test", "tenant": "Harbor"})");
        // The tenant as a whole may be absent, but once present it needs its name.
        QTest::newRow("tenant without name")
            << QByteArray(R"({"id": 7, "email": "a@b.test", "tenant": {"id": 1}})");
        QTest::newRow("flag as text")
            << QByteArray(R"({"id": 7, "email": "a@b.test", "extension": {"dnd_enabled": "no"}})");
    }

    // QVERIFY_THROWS_EXCEPTION passes only if json::JsonError is thrown; returning a partly filled
    // User would fail the row.
    void rejectsBadInput()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(json::JsonError, User::fromJson(QJsonDocument::fromJson(json).object()));
    }

    // The rows give first name, last name and the expected result. An empty name counts like an
    // absent one, and with neither name left the email is used.
    void name_data()
    {
        QTest::addColumn<QJsonValue>("first");
        QTest::addColumn<QJsonValue>("last");
        QTest::addColumn<QString>("name");
        QTest::newRow("both") << QJsonValue("Alex") << QJsonValue("Morgan") << "Alex Morgan";
        QTest::newRow("first only") << QJsonValue("Alex") << QJsonValue() << "Alex";
        QTest::newRow("last only") << QJsonValue() << QJsonValue("Morgan") << "Morgan";
        // The result has no leading space: the separator appears only when both names are there.
        QTest::newRow("empty first") << QJsonValue("") << QJsonValue("Morgan") << "Morgan";
        QTest::newRow("both empty") << QJsonValue("") << QJsonValue("") << "a@b.test";
        QTest::newRow("both absent") << QJsonValue() << QJsonValue() << "a@b.test";
    }

    void name()
    {
        QFETCH(QJsonValue, first);
        QFETCH(QJsonValue, last);
        QFETCH(QString, name);
        // A default QJsonValue is null, so the "absent" rows pass a null member and not a missing
        // one.
        const QJsonObject json { { "id", 1 }, { "email", "a@b.test" }, { "first_name", first },
            { "last_name", last } };
        QCOMPARE(User::fromJson(json).name(), name);
    }

    // Changes members inside the nested tenant and extension, so both comparison and hash must
    // reach into them. It also shows that a copy owns its nested values: if b shared its tenant
    // with a, the two would still be equal.
    void equalityAndHashTakeEveryField()
    {
        const User a = User::fromJson(parse(fullUser));
        User b = a;
        QCOMPARE(qHash(a), qHash(b));
        b.tenant->status = QStringLiteral("suspended");
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
        User c = a;
        c.extension->dndEnabled = true;
        QVERIFY(a != c);
    }

    // Fixes the order and spelling of the text: members in camel case, absent values as null, and
    // a nested tenant printed in its own form.
    void textForm()
    {
        const User user = User::fromJson(
            parse(R"({"id": 1, "email": "a@b.test", "first_name": "A", "tenant": {"id": 2, "name": "T"}})"));
        const QString text = user.toString();
        QVERIFY(text.startsWith("User(id: 1, email: a@b.test, firstName: A, lastName: null, "));
        QVERIFY(text.contains("tenant: Tenant(id: 2, name: T, slug: null, "));
        QVERIFY(text.contains("extension: null"));
        QVERIFY(text.endsWith("updatedAt: null)"));
    }
};

QTEST_GUILESS_MAIN(TestUser)
#include "test_user.moc"
