/*
 * Pins down the wording the messaging screens show: times, day separators, file sizes,
 * notification titles, badges and initials. The time functions take the current moment as an
 * argument, so their tests use a fixed January 2025 clock. The timeline model is given no clock,
 * so its expected separators are built from the real one. Rows that start from UTC hold only when
 * the process runs in the time zone described at the helper below.
 */
#include "features/messaging/presentation/messaging_texts.h"
#include "features/messaging/presentation/providers/timeline_messages_model.h"

#include <QTest>

using namespace olvex;
namespace texts = olvex::messaging_texts;

namespace {
// Local time here is New York (UTC-5 in January): 19:30 local is 00:30 UTC the next day.
QDateTime local(int day, int hour, int minute = 0)
{
    // Without a time spec QDateTime means local time, so the instant behind these values depends
    // on the zone of the process.
    return QDateTime(QDate(2025, 1, day), QTime(hour, minute));
}
} // namespace

class TestMessagingTexts : public QObject {
    Q_OBJECT
private slots:
    void listTime_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("expected");
        // A Wednesday; the run below must pass the same moment to listTime.
        const QDateTime now = local(15, 10);
        QTest::addRow("today") << local(15, 0, 5) << "12:05 AM";
        // Only 10 hours and 1 minute before now: the calendar day decides, not the elapsed time.
        QTest::addRow("yesterday late") << local(14, 23, 59) << "Yesterday";
        // 167 hours back is 11:00 on January 8, the same date as in the next row. The switch from
        // weekday to date therefore goes by elapsed time, and "Wed" can appear on a Wednesday.
        QTest::addRow("6 days 23 hours") << now.addSecs(-(7 * 24 - 1) * 3600) << "Wed";
        QTest::addRow("exactly 7 days") << now.addDays(-7) << "Jan 8";
        QTest::addRow("from UTC") << QDateTime(QDate(2025, 1, 15), QTime(14, 8), Qt::UTC) << "9:08 AM";
    }
    void listTime()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, expected);
        QCOMPARE(texts::listTime(at, local(15, 10)), expected);
    }

    void daySeparator_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("expected");
        QTest::addRow("today") << local(15, 1) << "TODAY";
        QTest::addRow("yesterday 23:30") << local(14, 23, 30) << "YESTERDAY";
        QTest::addRow("older") << local(5, 12) << "JANUARY 5, 2025";
        QTest::addRow("UTC next day, local today")
            << QDateTime(QDate(2025, 1, 16), QTime(0, 30), Qt::UTC) << "TODAY";
    }
    void daySeparator()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, expected);
        // Now is 22:00 on the 15th, already 03:00 on the 16th in UTC. Comparing UTC dates would
        // turn the 01:00 row into YESTERDAY.
        QCOMPARE(texts::daySeparator(at, local(15, 22)), expected);
    }

    // Separators follow local dates: none between two local-same-day messages across a UTC
    // midnight; one above the first message of every local day.
    void separatorsOfTheTimeline()
    {
        const auto message = [](qint64 id, QDateTime at) {
            TimelineMessage m;
            m.id = id;
            m.createdAt = at;
            return m;
        };
        // In UTC these are 23:00 on the 14th, then 00:30, 04:30 and 05:10 on the 15th. Grouping by
        // UTC date would put a separator above message 2 and none above message 4.
        const QList<TimelineMessage> messages { message(1, local(14, 18)), message(2, local(14, 19, 30)),
            message(3, local(14, 23, 30)), message(4, local(15, 0, 10)) };
        TimelineMessagesModel model(messages);
        QStringList separators;
        // A row without a separator gives an empty string, so the list keeps one entry per
        // message.
        for (int row = 0; row < model.rowCount(); ++row)
            separators << model.index(row).data(TimelineMessagesModel::SeparatorRole).toString();
        // Noon will do, since only the date of the message matters for a separator.
        const QString yesterday = texts::daySeparator(local(14, 12), QDateTime::currentDateTime());
        QCOMPARE(separators,
            QStringList(
                { yesterday, "", "", texts::daySeparator(local(15, 0, 10), QDateTime::currentDateTime()) }));
        QCOMPARE(model.index(2).data(TimelineMessagesModel::TimeTextRole).toString(), QString("11:30 PM"));
    }

    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addRow("1023") << qint64(1023) << "1023 B";
        QTest::addRow("1024") << qint64(1024) << "1.0 KB";
        // The unit is chosen before rounding: 1048575 bytes is below one megabyte, and 1023.999 KB
        // rounds up to 1024.0 KB.
        QTest::addRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::addRow("1048576") << qint64(1048576) << "1.0 MB";
    }
    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(texts::fileSize(bytes), expected);
    }

    void attachmentKind_data()
    {
        QTest::addColumn<QString>("extension");
        // The enum travels as int, so it needs no metatype declaration to be a column.
        QTest::addColumn<int>("kind");
        QTest::addRow("heic") << "heic" << int(texts::AttachmentKind::image);
        QTest::addRow("heif is a document") << "heif" << int(texts::AttachmentKind::document);
        QTest::addRow("mp4") << "mp4" << int(texts::AttachmentKind::video);
        QTest::addRow("mp3") << "mp3" << int(texts::AttachmentKind::audio);
        QTest::addRow("pdf") << "pdf" << int(texts::AttachmentKind::document);
    }
    void attachmentKind()
    {
        QFETCH(QString, extension);
        QFETCH(int, kind);
        QCOMPARE(int(texts::attachmentKind(extension)), kind);
    }

    // A sender or conversation without a name must not give an empty title.
    void notificationTitle_data()
    {
        // A QVariant keeps three cases apart: invalid for no sender or conversation, an empty
        // string for one without a name, and text for a named one.
        QTest::addColumn<QVariant>("sender");
        QTest::addColumn<QVariant>("conversation");
        QTest::addColumn<QString>("title");
        QTest::newRow("sender's name") << QVariant("Ann") << QVariant("Harbor Labs") << "Ann";
        QTest::newRow("no sender: the conversation's")
            << QVariant() << QVariant("Harbor Labs") << "Harbor Labs";
        QTest::newRow("sender without a name") << QVariant("") << QVariant("Harbor Labs") << "Harbor Labs";
        QTest::newRow("no names at all") << QVariant("") << QVariant("") << "Unknown";
        QTest::newRow("no sender, unlisted conversation") << QVariant() << QVariant() << "Unknown";
    }
    void notificationTitle()
    {
        QFETCH(QVariant, sender);
        QFETCH(QVariant, conversation);
        QFETCH(QString, title);
        TimelineMessage m;
        // QVariant("") is valid, so an empty name still creates a sender.
        if (sender.isValid())
            m.sender = MessageSender { 3, sender.toString(), std::nullopt };
        std::optional<Conversation> c;
        if (conversation.isValid()) {
            c = Conversation {};
            c->name = conversation.toString();
        }
        // The first non-empty name wins: the sender's, then the conversation's, then "Unknown".
        QCOMPARE(texts::notificationTitle(m, c), title);
    }

    void rowTexts()
    {
        QCOMPARE(texts::unreadBadge(0), QString());
        QCOMPARE(texts::unreadBadge(99), QString("99"));
        // 99 is the last count shown as a number.
        QCOMPARE(texts::unreadBadge(100), QString("99+"));
        // The first two words give a letter each and the third is ignored; a single word gives its
        // first two letters in upper case, or one if it has no more.
        QCOMPARE(texts::initials("Ann Marie Lee"), QString("AM"));
        QCOMPARE(texts::initials("Cher"), QString("CH"));
        QCOMPARE(texts::initials("J"), QString("J"));
        // Only repeatability is required: the same name must give the same index, whichever index
        // that is.
        QCOMPARE(texts::avatarColorIndex("Ann"), texts::avatarColorIndex("Ann"));

        Conversation c;
        QCOMPARE(texts::preview(c), QString("No messages yet"));
        // A last message without text is not the same as no last message, which gave the text
        // above.
        c.lastMessage = LastMessagePreview { 1, QString(), QStringLiteral("sms"), QDateTime(),
            QStringLiteral("inbound") };
        QCOMPARE(texts::preview(c), QString("Attachment"));
        c.avatar = QStringLiteral("https://pictures.test/c.png");
        QCOMPARE(texts::avatarUrl(c), c.avatar);
        c.contact = ConversationContact { .avatar = QString() };
        QCOMPARE(texts::avatarUrl(c), QString()); // the contact's empty picture wins: initials show
    }
};

QTEST_GUILESS_MAIN(TestMessagingTexts)
#include "tst_messaging_texts.moc"
