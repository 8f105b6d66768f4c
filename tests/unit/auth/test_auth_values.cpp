/*
 * Exercises the data handling of signing in without a GUI application: JSON answers read into
 * LoginResponse and User, JSON built for the request and for storage, and equality of AuthState
 * values. Literals go through parse(), and reading failures go through readFailure(), which turns
 * an exception into text that a row can match. In the table-driven pairs, the slot ending in _data
 * fills rows and Qt Test runs its partner once per row. The slots share no state, so each can run
 * alone.
 */
#include "features/auth/data/auth_api.h"
#include "features/auth/data/auth_dtos.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/domain/auth_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {

// Malformed text gives a null document and so an empty object. A typo in a literal therefore shows
// up as missing keys, not as a parse error.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The reading failure's text, or "" when the answer was read.
QString readFailure(const QJsonObject &json)
{
    try {
        LoginResponse::fromJson(json);
        // An empty text means the answer was read, so a row expecting a failure then fails,
        // because no fragment is found in it.
        return {};
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// The remaining fields keep their defaults, so two calls with the same arguments give equal users;
// the state comparisons below rely on that.
User user(qint64 id, const QString &email)
{
    User u;
    u.id = id;
    u.email = email;
    return u;
}

} // namespace

class TestAuthValues : public QObject {
    Q_OBJECT
private slots:
    void signInAnswerDefaults()
    {
        // Fractional ids are cut, not rounded: 4.9 is read as 4 and 7.8 as 7. The keys left out
        // here must fall back to defaults instead of throwing.
        const LoginResponse r = LoginResponse::fromJson(parse(R"({"message":"ok","token":"t",
            "user":{"id":4.9,"email":"a@b.co"},"extension":{"extension_number":"101"},"user_id":7.8})"));
        QCOMPARE(r.abilities, QStringList());
        QVERIFY(!r.requires2fa);
        QCOMPARE(r.user->id, 4);
        QCOMPARE(r.userId, std::optional<qint64>(7));
        QVERIFY(!r.extension->voicemailEnabled);
        QVERIFY(!r.extension->dndEnabled);
        QVERIFY(!r.extension->id);
        QVERIFY(!r.tenant);
        QVERIFY(r.isSuccess());
        // A message alone is not success: an empty token and a null one both count as no token.
        // Null abilities must be tolerated, since an exception would fail the test.
        QVERIFY(!LoginResponse::fromJson(parse(R"({"message":"ok","token":""})")).isSuccess());
        QVERIFY(
            !LoginResponse::fromJson(parse(R"({"message":"ok","token":null,"abilities":null})")).isSuccess());
    }

    void unreadableSignInAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no message") << QByteArray(R"({"token":"t"})") << "'message' is required";
        QTest::newRow("message not text") << QByteArray(R"({"message":1})") << "'message'";
        // One bad element rejects the whole answer; it is not dropped from the list.
        QTest::newRow("ability not text")
            << QByteArray(R"({"message":"m","abilities":["a",2]})") << "abilities";
        QTest::newRow("tenant without name")
            << QByteArray(R"({"message":"m","tenant":{"id":1}})") << "'name' is required";
        // No type is coerced: the text "1" is refused as an id, just as "yes" is refused as a flag
        // below.
        QTest::newRow("user id not a number")
            << QByteArray(R"({"message":"m","user":{"id":"1","email":"e"}})") << "'id'";
        QTest::newRow("flag not a boolean")
            << QByteArray(R"({"message":"m","requires_2fa":"yes"})") << "'requires_2fa'";
    }

    void unreadableSignInAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        const QString text = readFailure(parse(json.constData()));
        // Matching a fragment leaves the rest of the wording free to change, while the key at
        // fault must still be named.
        QVERIFY2(text.contains(failure), qPrintable(text));
    }

    void currentUserShapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("tenant"); // "" = none
        QTest::addColumn<QString>("extension");
        // The body may be the user itself or an object holding it under "user"; both shapes must
        // give the same kind of User.
        QTest::newRow("flat user") << QByteArray(
            R"({"id":1,"email":"a@b.co","tenant":{"id":2,"name":"Flat"}})")
                                   << "Flat"
                                   << "";
        QTest::newRow("nested, top-level tenant wins") << QByteArray(
            R"({"user":{"id":1,"email":"a@b.co","tenant":{"id":2,"name":"Inner"}},"tenant":{"id":3,"name":"Outer"}})")
                                                       << "Outer"
                                                       << "";
        // Null and absent differ: an explicit null at the top level clears the inner tenant, while
        // a missing key, as in the next row, leaves it in place.
        QTest::newRow("nested, top-level null removes") << QByteArray(
            R"({"user":{"id":1,"email":"a@b.co","tenant":{"id":2,"name":"Inner"}},"tenant":null,"extension":{"extension_number":"7"}})")
                                                        << ""
                                                        << "7";
        QTest::newRow("nested, absent keeps the inner one")
            << QByteArray(R"({"user":{"id":1,"email":"a@b.co","tenant":{"id":2,"name":"Inner"}}})") << "Inner"
            << "";
    }

    void currentUserShapes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, tenant);
        QFETCH(QString, extension);
        const User u = AuthApi::userFromCurrentUserBody(parse(json.constData()));
        // A missing tenant becomes a null string, which compares equal to the "" used in the rows.
        QCOMPARE(u.tenant ? u.tenant->name : QString(), tenant);
        QCOMPARE(u.extension ? u.extension->extensionNumberText() : QString(), extension);
    }

    void storedUserJson()
    {
        const LoginResponse r = LoginResponse::fromJson(parse(R"({"message":"ok","token":"t",
            "user":{"id":1,"email":"a@b.co","first_name":"Ada","presence_status":"busy"},
            "extension":{"id":5,"extension_number":"101","dnd_enabled":true}})"));
        // The stored object joins the user with the extension that stands beside it in the answer.
        // Unset names and role are written as null, the missing voicemail flag as false, and an
        // absent tenant gets no key at all. Object comparison tells a null value from a missing
        // key, so these differences count.
        const QJsonObject stored = AuthRepository::buildUserJson(r);
        QCOMPARE(stored, parse(R"({"id":1,"email":"a@b.co","first_name":"Ada","last_name":null,"role":null,
            "presence_status":"busy","extension":{"id":5,"extension_number":"101","voicemail_enabled":false,
            "dnd_enabled":true}})"));
    }

    void signInRequestBody()
    {
        // The spaces around the password must survive, since trimming would change what the user
        // typed.
        QCOMPARE(LoginRequest({ "a@b.co", " pw ", "Olvex - Unknown Device" }).toJson(),
            parse(R"({"email":"a@b.co","password":" pw ","device_name":"Olvex - Unknown Device"})"));
    }

    void statesCompareByVariantAndFields()
    {
        QCOMPARE(AuthState::loading(), AuthState::loading());
        QVERIFY(!(AuthState::loading() == AuthState::unauthenticated()));
        QVERIFY(!(AuthState::error("a") == AuthState::error("b")));
        QVERIFY(!(AuthState::requires2fa(1, "a") == AuthState::requires2fa(2, "a")));
        QVERIFY(
            !(AuthState::authenticated(user(1, "a"), "t") == AuthState::authenticated(user(1, "a"), "u")));
        // Same id and email but another first name: equality has to look at the user's other
        // fields too, or a changed profile would pass for the same state.
        User renamed = user(1, "a");
        renamed.firstName = "Ada";
        QVERIFY(!(AuthState::authenticated(user(1, "a"), "t") == AuthState::authenticated(renamed, "t")));
        QCOMPARE(AuthState::authenticated(user(1, "a"), "t"), AuthState::authenticated(user(1, "a"), "t"));

        // The first handler receives the user and token of an authenticated state; the second is
        // the fallback, which the two-factor state reaches.
        const auto token = [](const AuthState &s) {
            return s.maybeWhen(
                [](const User &, const QString &t) { return t; }, [] { return QStringLiteral("none"); });
        };
        QCOMPARE(token(AuthState::authenticated(user(1, "a"), "t")), QString("t"));
        QCOMPARE(token(AuthState::requires2fa(1, "a")), QString("none"));
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestAuthValues)
#include "test_auth_values.moc"
