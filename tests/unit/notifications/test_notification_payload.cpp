/*
 * Payload builders are called with fixed arguments and their text is compared character by
 * character with the expected JSON, so key order, spacing and explicit nulls all count. A second
 * test runs the notification id function over many keys. The class needs no set-up, because both
 * functions under test depend only on their arguments.
 */
#include "features/notifications/data/notification_payload.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace olvex;

// The payload texts keep their key order and escape what they carry; the notification id
// is stable per key and within its range.
class TestNotificationPayload : public QObject {
    Q_OBJECT
private slots:
    void payloadText_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new message")
            << notification_payload::newMessage("12")
            << R"({"type":"new_message","conversation_id":"12","message_id":null,"phone_number_id":null})";
        QTest::newRow("new message with ids")
            << notification_payload::newMessage("12", QStringLiteral("900"), QStringLiteral("3"))
            << R"({"type":"new_message","conversation_id":"12","message_id":"900","phone_number_id":"3"})";
        // The input is the five characters a"b\c. In the JSON text the quote and the backslash
        // each get a backslash in front, which the C++ literal has to escape once more.
        QTest::newRow("quotes are escaped")
            << notification_payload::newMessage(QStringLiteral("a\"b\\c"))
            << QStringLiteral("{\"type\":\"new_message\",\"conversation_id\":\"a\\\"b\\\\c\",\"message_id\":"
                              "null,\"phone_number_id\":null}");
        QTest::newRow("missed call") << notification_payload::missedCall(QStringLiteral("f3a1"))
                                     << R"({"type":"missed_call","call_uuid":"f3a1"})";
        QTest::newRow("missed call without id")
            << notification_payload::missedCall(std::nullopt) << R"({"type":"missed_call","call_uuid":null})";
    }

    void payloadText()
    {
        QFETCH(QString, payload);
        QTEST(payload, "expected");
        // Parsing guards against an expected string that is itself broken JSON, since the
        // comparison above would accept two equally wrong texts.
        QVERIFY(QJsonDocument::fromJson(payload.toUtf8()).isObject());
    }

    void idIsStableAndInRange()
    {
        QSet<int> ids;
        for (int i = 0; i < 2000; ++i) {
            const QString key = QString::number(i);
            const int id = notification_payload::notificationIdFor(key);
            QVERIFY(id >= 0);
            QCOMPARE(notification_payload::notificationIdFor(key), id);
            ids.insert(id);
        }
        // The set drops duplicates, so a size of 2000 means that the keys "0" to "1999" all got
        // different ids. A collision would let one conversation's notification take the place of
        // another's.
        QCOMPARE(ids.size(), 2000);
        QVERIFY(notification_payload::notificationIdFor("") >= 0);
        // An empty key and 300 characters outside Latin-1 are edge cases for the id: neither may
        // give a negative number.
        QVERIFY(notification_payload::notificationIdFor(QString(300, QChar(0x263A))) >= 0);
    }
};

QTEST_GUILESS_MAIN(TestNotificationPayload)
#include "test_notification_payload.moc"
