/*
 * Feeds small JSON answers to the settings readers and checks what comes out: a value, a default
 * or a json::JsonError. The preferences, sessions and presence tests are tables whose "readable"
 * column says whether the reader must return or throw. In rows that must throw, the columns after
 * it are fillers that are not compared. The remaining tests cover the fields of a session, the
 * user in an avatar answer and the file name cut from a path.
 */
#include "features/settings/data/settings_api.h"
#include "features/settings/data/settings_readers.h"

#include "core/json/json_reader.h"

#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {

// Parses a literal into the object the readers take. Text that is not valid JSON, or whose top
// level is not an object, gives an empty object and no error, so a typo in a literal would pass
// for an answer with every key absent.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// How the settings answers are read: defaults for absent and null keys, strict types for
// every known key (kept or not), and the "data" unwrapping of each answer.
class TestSettingsReaders : public QObject {
    Q_OBJECT
private slots:
    void preferences_data()
    {
        // Rows must stream their values in this order. Push, sound and vibration are all bool, so
        // two of them swapped in a row would still compile and run.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("push");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("vibration");
        QTest::addColumn<QString>("ringtone");
        QTest::addColumn<bool>("autoAnswer");

        QTest::newRow("data holding only a ringtone") << QByteArray(R"({"data":{"ringtone":"bells"}})")
                                                      << true << true << true << true << "bells" << false;
        QTest::newRow("bare object holding only a ringtone")
            << QByteArray(R"({"ringtone":"bells"})") << true << true << true << true << "bells" << false;
        // A null "data" does not count as a wrapper: the auto_answer beside it is still read,
        // hence true in the last column. A "data" of another wrong type, such as the list in the
        // last row, throws instead.
        QTest::newRow("data null means the whole answer")
            << QByteArray(R"({"data":null,"auto_answer":true})") << true << true << true << true << "default"
            << true;
        QTest::newRow("notifications null")
            << QByteArray(R"({"notifications":null})") << true << true << true << true << "default" << false;
        // Defaults apply flag by flag: sound is false as given, while push and vibration, absent
        // from the same object, stay true.
        QTest::newRow("only sound off") << QByteArray(R"({"notifications":{"sound":false}})") << true << true
                                        << false << true << "default" << false;
        QTest::newRow("null values take defaults") << QByteArray(
            R"({"ringtone":null,"auto_answer":null,"notifications":{"push":null,"vibration":null}})")
                                                   << true << true << true << true << "default" << false;
        // The two raw strings are joined into one JSON text. Its email, sms, theme and language
        // have no column; they are here to show that well-typed values, or null, in those keys do
        // not make the answer unreadable.
        QTest::newRow("everything set") << QByteArray(
            R"({"notifications":{"push":false,"sound":false,"vibration":false,"email":true,"sms":null},)"
            R"("ringtone":"chime","auto_answer":true,"theme":"dark","language":null})")
                                        << true << false << false << false << "chime" << true;

        QTest::newRow("number in theme")
            << QByteArray(R"({"theme":3})") << false << true << true << true << "" << false;
        QTest::newRow("number in language")
            << QByteArray(R"({"language":1})") << false << true << true << true << "" << false;
        QTest::newRow("text in sms") << QByteArray(R"({"notifications":{"sms":"yes"}})") << false << true
                                     << true << true << "" << false;
        QTest::newRow("text in email") << QByteArray(R"({"notifications":{"email":"no"}})") << false << true
                                       << true << true << "" << false;
        // JSON types are not converted into each other: 1 is not taken as true here, nor is the
        // text "true" for auto_answer below.
        QTest::newRow("number in push")
            << QByteArray(R"({"notifications":{"push":1}})") << false << true << true << true << "" << false;
        // Null in this place means defaults, as a row above shows, but an empty list is a wrong
        // type and throws.
        QTest::newRow("list for notifications")
            << QByteArray(R"({"notifications":[]})") << false << true << true << true << "" << false;
        QTest::newRow("number in ringtone")
            << QByteArray(R"({"ringtone":5})") << false << true << true << true << "" << false;
        QTest::newRow("text in auto_answer")
            << QByteArray(R"({"auto_answer":"true"})") << false << true << true << true << "" << false;
        QTest::newRow("data that is a list")
            << QByteArray(R"({"data":[]})") << false << true << true << true << "" << false;
    }

    void preferences()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, readable);
        if (!readable) {
            // Only a JsonError, or a type derived from it, passes; another exception fails the
            // row. The return afterwards keeps the filler columns from being compared.
            QVERIFY_THROWS_EXCEPTION(
                json::JsonError, settings_readers::preferencesFromAnswer(object(answer)));
            return;
        }
        const UserPreferences p = settings_readers::preferencesFromAnswer(object(answer));
        // QTEST compares with the column of the given name in the current row, so these columns
        // need no QFETCH.
        QTEST(p.push, "push");
        QTEST(p.sound, "sound");
        QTEST(p.vibration, "vibration");
        QTEST(p.ringtone, "ringtone");
        QTEST(p.autoAnswer, "autoAnswer");
    }

    void sessions_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("count");

        QTest::newRow("data with empty sessions") << QByteArray(R"({"data":{"sessions":[]}})") << true << 0;
        QTest::newRow("bare empty sessions") << QByteArray(R"({"sessions":[]})") << true << 0;
        // An absent key, a null and an empty list all mean no sessions and none of them is an
        // error.
        QTest::newRow("empty answer") << QByteArray(R"({})") << true << 0;
        QTest::newRow("sessions null") << QByteArray(R"({"data":{"sessions":null}})") << true << 0;
        QTest::newRow("two sessions")
            << QByteArray(R"({"data":{"sessions":[{"id":1},{"id":2,"is_current":true}]}})") << true << 2;
        // One bad element costs the whole list: the well-formed session with id 1 is not returned
        // on its own, because the reader throws.
        QTest::newRow("text id fails the list")
            << QByteArray(R"({"sessions":[{"id":1},{"id":"2"}]})") << false << 0;
        QTest::newRow("missing id fails the list")
            << QByteArray(R"({"sessions":[{"name":"x"}]})") << false << 0;
        // 1.5 is a JSON number, so checking for a number is not enough; the id has to be whole as
        // well.
        QTest::newRow("fractional id fails the list")
            << QByteArray(R"({"sessions":[{"id":1.5}]})") << false << 0;
        QTest::newRow("number date fails the list")
            << QByteArray(R"({"sessions":[{"id":1,"last_used_at":17}]})") << false << 0;
        QTest::newRow("element not an object") << QByteArray(R"({"sessions":[{"id":1},7]})") << false << 0;
        QTest::newRow("sessions not a list") << QByteArray(R"({"sessions":{}})") << false << 0;
        QTest::newRow("number name fails") << QByteArray(R"({"sessions":[{"id":1,"name":3}]})") << false << 0;
        QTest::newRow("text is_current fails")
            << QByteArray(R"({"sessions":[{"id":1,"is_current":"yes"}]})") << false << 0;
    }

    void sessions()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, readable);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(json::JsonError, settings_readers::sessionsFromAnswer(object(answer)));
            return;
        }
        // QTEST looks the column up by the type of its first argument, so the size is cast to the
        // int that the "count" column was declared with.
        QTEST(int(settings_readers::sessionsFromAnswer(object(answer)).size()), "count");
    }

    void sessionFields()
    {
        const Session named = Session::fromJson(object(
            R"({"id":42,"name":"Desk","last_used_at":"2024-06-03T08:12:00.000000Z","created_at":"2024-05-20","is_current":true})"));
        QCOMPARE(named.id, 42);
        QCOMPARE(named.name, QStringLiteral("Desk"));
        // The Z marks the time as UTC and the fraction is all zeros, so the value equals 08:12 UTC
        // exactly.
        QCOMPARE(named.lastUsedAt, QDateTime(QDate(2024, 6, 3), QTime(8, 12), Qt::UTC));
        QVERIFY(named.createdAt.has_value());
        // The text holds a day without a time or zone, so only the calendar day is compared.
        QCOMPARE(named.createdAt->date(), QDate(2024, 5, 20));
        QVERIFY(named.isCurrent);

        // A date text that cannot be parsed leaves the date empty without an error, whereas a
        // number in the same key fails the list in sessions_data. A null name and, further down,
        // an absent one both get the same substitute text.
        const Session bare = Session::fromJson(
            object(R"({"id":7,"name":null,"last_used_at":"yesterday","is_current":null})"));
        QCOMPARE(bare.name, QStringLiteral("Unknown Device"));
        QVERIFY(!bare.lastUsedAt);
        QVERIFY(!bare.createdAt);
        QVERIFY(!bare.isCurrent);
        QCOMPARE(Session::fromJson(object(R"({"id":7})")).name, QStringLiteral("Unknown Device"));
    }

    void presence_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("dnd");
        QTest::newRow("dnd") << QByteArray(R"({"status":"dnd"})") << true << true;
        QTest::newRow("available") << QByteArray(R"({"status":"available"})") << true << false;
        // The comparison is case-sensitive, and a text other than "dnd" simply means not on
        // do-not-disturb; only a value that is not text throws.
        QTest::newRow("capitals") << QByteArray(R"({"status":"DND"})") << true << false;
        QTest::newRow("null") << QByteArray(R"({"status":null})") << true << false;
        QTest::newRow("absent") << QByteArray(R"({})") << true << false;
        // Unlike preferences and sessions, presence is not unwrapped: a status inside "data"
        // counts as absent.
        QTest::newRow("inside data does not count")
            << QByteArray(R"({"data":{"status":"dnd"}})") << true << false;
        QTest::newRow("number") << QByteArray(R"({"status":1})") << false << false;
        QTest::newRow("bool") << QByteArray(R"({"status":true})") << false << false;
    }

    void presence()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, readable);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(
                json::JsonError, settings_readers::isDndFromPresenceAnswer(object(answer)));
            return;
        }
        QTEST(settings_readers::isDndFromPresenceAnswer(object(answer)), "dnd");
    }

    void avatarAnswer()
    {
        // The user has to be an object under "data". A text there, or a bare user without the
        // wrapper, gives an empty optional and no exception, so a caller must test the result
        // before using it.
        const auto user
            = settings_readers::userFromAvatarAnswer(object(R"({"data":{"id":1,"email":"a@b.c"}})"));
        QVERIFY(user.has_value());
        QCOMPARE(user->value("email").toString(), QStringLiteral("a@b.c"));
        QVERIFY(!settings_readers::userFromAvatarAnswer(object(R"({"data":"done"})")));
        QVERIFY(!settings_readers::userFromAvatarAnswer(object(R"({"id":1,"email":"a@b.c"})")));
    }

    void avatarFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("slashes") << "/home/ann/Pictures/me.png"
                                 << "me.png";
        QTest::newRow("backslash last") << "/mnt/share\\photos\\me 2.jpg"
                                        << "me 2.jpg";
        QTest::newRow("no separator") << "portrait.webp"
                                      << "portrait.webp";
        // Nothing follows the last separator, so the name is empty; it does not fall back to the
        // folder name "photos".
        QTest::newRow("ends in separator") << "/tmp/photos/"
                                           << "";
    }

    void avatarFileName()
    {
        QFETCH(QString, path);
        QTEST(SettingsApi::avatarFileName(path), "fileName");
    }
};

QTEST_GUILESS_MAIN(TestSettingsReaders)
#include "test_settings_readers.moc"
