#include "messaging_window.h"

#include "features/contacts/presentation/providers/contact_actions.h"
#include "features/messaging/data/media_picker_service.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/messaging/presentation/providers/timeline_notifier.h"

#include <desktop_file_picker.h>
#include <olvex/test/test_pictures.h>
#include <private_bus.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

using namespace olvex;
using namespace olvex::testing;

namespace {

// Demo user 1's line 7 lists "Jordan Blake" first (conversation 900, 2 unread, ends with a photo).
constexpr qint64 jordan = 900;
const QString jordanMessages = QStringLiteral("/api/v1/mobile/sms/conversations/900/messages");
// "Harbor Labs" on the same line: 45 messages, so the newest page of 20 has two older ones behind it.
constexpr qint64 harbor = 905;

QUrl writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("could not write the test file");
    return QUrl::fromLocalFile(f.fileName());
}

QByteArray pngBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor("#3B82F6"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void longPress(QuickWindow &w, QQuickItem *item)
{
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(w.window, Qt::LeftButton, {}, centre);
    QTest::qWait(1000);
    QTest::mouseRelease(w.window, Qt::LeftButton, {}, centre);
}

// Drags from the point by the distance in ten steps, as a finger or mouse does.
void drag(QuickWindow &w, QPoint from, QPoint by)
{
    QTest::mousePress(w.window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(w.window, from + by * step / 10);
        QTest::qWait(16);
    }
    QTest::mouseRelease(w.window, Qt::LeftButton, {}, from + by);
}

// Drags the row towards the start edge until its actions show.
void swipeToStart(QuickWindow &w, QQuickItem *row)
{
    drag(w, row->mapToScene(QPointF(row->width() * 0.9, row->height() / 2)).toPoint(),
        QPoint(-int(row->width() * 0.6), 0));
}

qreal swipePosition(QQuickItem *row)
{
    return row->property("swipePosition").toReal();
}

platform::PickedFile picked(const QString &name, const QByteArray &bytes, qint64 size = -1)
{
    return { name, bytes, size < 0 ? bytes.size() : size };
}

// The message's text item, by its text, when the list has built it.
QQuickItem *messageItem(QuickWindow &w, const QString &text)
{
    for (QQuickItem *item : w.findAll("messageText")) {
        if (item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// Where the item stands in the list's viewport (0 = its top edge).
qreal viewportY(QQuickItem *list, QQuickItem *item)
{
    return item->mapToItem(list, QPointF(0, 0)).y();
}

} // namespace

class TestMessagingScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // A notification's tap is checked first: the fixture's bus connection serves one fixture per process.

    // A number typed on the new-conversation page, a contact's "message", a notification's tap,
    // and a timeline whose id is no number.
    void startConversationsFromEveryWayIn()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages", "conversationName"));
        QTRY_VERIFY(w.find("newConversationButton")->isEnabled());
        QVERIFY(w.click("newConversationButton"));
        QVERIFY(w.waitFor("smsContactName"));
        QCOMPARE(w.texts("smsContactName").first(), QString("Jordan Blake"));
        QVERIFY(!w.find("startConversationButton")->isEnabled());
        QVERIFY(w.type("phoneNumberField", "   "));
        QVERIFY(!w.find("startConversationButton")->isEnabled());
        QTest::qWait(300);
        w.shot("new-conversation");
        QVERIFY(w.type("phoneNumberField", "+15550177777"));
        QTRY_VERIFY(w.find("startConversationButton")->isEnabled());

        // A failed creation says why and stays.
        f.standin.injectFault(
            { .method = "POST", .path = "/api/v1/mobile/sms/conversations", .status = 500 });
        QVERIFY(w.click("startConversationButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.messageBarText().isEmpty(), 5000);
        QCOMPARE(w.router().location(), QString("/messages/new"));

        QVERIFY(w.click("startConversationButton"));
        QTRY_VERIFY_WITH_TIMEOUT(w.router().location().startsWith("/messages/timeline/"), 5000);
        QVERIFY(w.waitFor("timelineTitle"));
        QCOMPARE(w.text("timelineNumber"), QString("+15550177777"));
        QVERIFY(w.waitFor("timelineEmpty"));
        QCOMPARE(f.standin.requests("POST", "/api/v1/mobile/sms/conversations")
                     .last()
                     .json()
                     .value("external_number")
                     .toString(),
            QString("+15550177777"));
        // Going back does not land on the new-conversation page again.
        QVERIFY(!w.router().location().startsWith("/messages/new"));

        // A contact's "message" opens that contact's conversation.
        ContactActions actions(f.container);
        QCoro::waitFor(actions.message("+15550142202", w.find("timelineTitle")));
        QTRY_COMPARE_WITH_TIMEOUT(w.text("timelineTitle"), QString("Priya Raman"), 5000);

        // A message for another conversation notifies; its tap opens that timeline.
        const int notifications = f.notificationCount();
        standin::receiveMessage(f.standin, jordan, "Are you there?");
        QTRY_COMPARE_WITH_TIMEOUT(f.notificationCount(), notifications + 1, 5000);
        f.notificationServer.invokeAction(f.notificationServer.notifyCalls().constLast().id, "default");
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/messages/timeline/900"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w.text("timelineTitle"), QString("Jordan Blake"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w.texts("messageText").contains("Are you there?"), 5000);

        // A conversation id that is no number: the desktop workspace shows "Not found" in place
        // of a timeline.
        w.router().go("/messages/timeline/abc");
        QTRY_COMPARE_WITH_TIMEOUT(w.text("emptyStateTitle"), QString("Not found"), 5000);
        QVERIFY(!w.find("timelineTitle"));
    }

    // The pictures of the seeded conversations show as pictures, none as a broken-image box.
    void seededPicturesShow_data()
    {
        QTest::addColumn<qint64>("conversation");
        QTest::addColumn<int>("pictures");
        QTest::newRow("an insurance card") << jordan << 1;
        QTest::newRow("lab results") << qint64(903) << 2;
    }
    void seededPicturesShow()
    {
        QFETCH(qint64, conversation);
        QFETCH(int, pictures);
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt(QStringLiteral("/messages/timeline/%1").arg(conversation), "messageText"));
        const auto shown = [&](const QString &name) {
            int n = 0;
            for (QQuickItem *item : w.findAll(name))
                n += item->isVisible() ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown("messageImage") + shown("messageImageBroken"), pictures, 5000);
        QCOMPARE(shown("messageImageBroken"), 0);
        QCOMPARE(shown("messageImage"), pictures);
    }

    // A conversation opened by its address (as a notification or the workspace does) shows as
    // read once the server took the read mark: no badge on its row, and the lines' counts are
    // loaded again.
    void anOpenedConversationLosesItsUnreadMarks()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages", "conversationName"));
        QTRY_COMPARE(w.texts("conversationName").first(), QString("Jordan Blake"));
        QCOMPARE(w.texts("conversationBadge").first(), QString("2"));
        const qsizetype badges = w.texts("conversationBadge").size();
        auto &conversations = f.container.read(conversationsProvider);
        const auto lineUnread = [&] {
            for (const PhoneNumber &line : conversations.state().phoneNumbers) {
                if (line.id == 7)
                    return line.unreadMessagesCount;
            }
            return qint64(-1);
        };
        QCOMPARE(lineUnread(), qint64(3));

        w.router().go(QStringLiteral("/messages/timeline/900"));
        QVERIFY(w.waitFor("messageText"));
        QTRY_COMPARE_WITH_TIMEOUT(
            f.standin.requests("POST", "/api/v1/mobile/sms/conversations/900/read").size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w.texts("conversationBadge").size(), badges - 1, 5000);
        QVERIFY(w.texts("conversationName").contains("Jordan Blake"));
        QTRY_COMPARE_WITH_TIMEOUT(lineUnread(), qint64(1), 5000);
    }

    // The first rows come in one after another; a conversation that a new message lifts to the
    // top keeps its row, and so do the others.
    void rowsEnterInTurnAndMoveWithoutBeingRebuilt()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages", "conversationTile"));
        const auto tileAt = [&](int index) -> QQuickItem * {
            for (QQuickItem *tile : w.findAll("conversationTile"))
                if (tile->property("index").toInt() == index)
                    return tile;
            return nullptr;
        };
        const auto tileNamed = [&](const QString &name) -> QQuickItem * {
            for (QQuickItem *tile : w.findAll("conversationTile"))
                if (tile->property("displayName").toString() == name)
                    return tile;
            return nullptr;
        };
        QTRY_VERIFY(w.findAll("conversationTile").size() >= 4);
        const int last = int(w.findAll("conversationTile").size()) - 1;
        QVERIFY(tileAt(0) && tileAt(last));
        QTRY_COMPARE_WITH_TIMEOUT(tileAt(0)->opacity(), 1.0, 2000);
        QVERIFY2(tileAt(last)->opacity() < 1.0, "every row came in at once");
        QTRY_COMPARE_WITH_TIMEOUT(tileAt(last)->opacity(), 1.0, 3000);

        // The stand-in keeps its threads for the whole run: one the other tests do not read.
        const auto &listed = f.container.read(conversationsProvider).state().conversations;
        const auto other = std::find_if(listed.begin() + 1, listed.end(), [&](const Conversation &c) {
            return c.id != jordan && c.id != ::harbor && tileNamed(c.displayName());
        });
        QVERIFY(other != listed.end());
        const qint64 movedId = other->id;
        const QString movedName = other->displayName();
        QPointer<QQuickItem> moved = tileNamed(movedName);
        QPointer<QQuickItem> first = tileAt(0);
        QVERIFY(moved && first && moved != first);
        standin::receiveMessage(f.standin, movedId, "Moved up");
        QTRY_COMPARE_WITH_TIMEOUT(
            tileAt(0) ? tileAt(0)->property("displayName").toString() : QString(), movedName, 5000);
        QTest::qWait(200);
        QVERIFY2(moved && first, "the rows were built anew");
        QCOMPARE(moved->property("index").toInt(), 0);
        QCOMPARE(first->property("index").toInt(), 1);
        QCOMPARE(moved->opacity(), 1.0); // a moved row does not come in again
    }

    // A contact load answered late does not replace the one asked after it; a contact action
    // without a number says so.
    void newestContactLoadWinsAndAMissingNumberIsTold()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages/new", "smsContactName"));
        const QString contacts = QStringLiteral("/api/v1/mobile/sms/contacts");
        const int all = int(w.findAll("smsContactName").size());
        QVERIFY(w.click("favoritesChip"));
        QTRY_VERIFY(w.findAll("smsContactName").size() < all);
        const int favorites = int(w.findAll("smsContactName").size());
        QVERIFY(w.click("favoritesChip"));
        QTRY_COMPARE(int(w.findAll("smsContactName").size()), all);

        const qsizetype asked = f.standin.requests("GET", contacts).size();
        f.standin.injectFault(
            { .method = "GET", .path = contacts, .delay = std::chrono::milliseconds(1500) });
        QVERIFY(w.click("favoritesChip")); // favourites only: answered late
        QVERIFY(w.click("favoritesChip")); // everyone again: answered at once
        QTRY_COMPARE(f.standin.requests("GET", contacts).size(), asked + 2);
        QTest::qWait(2000);
        QCOMPARE(int(w.findAll("smsContactName").size()), all);
        QVERIFY(favorites < all);
        QVERIFY(!w.find("favoritesChip")->property("checked").toBool());

        ContactActions actions(f.container);
        QCoro::waitFor(actions.message(QStringLiteral(" "), w.find("favoritesChip")));
        QTRY_COMPARE(w.messageBarText(), QString("Phone number is not available"));
        QVERIFY(w.waitUntilGone("messageBarText", 6000));
        QCoro::waitFor(actions.call(QString(), w.find("favoritesChip")));
        QTRY_COMPARE(w.messageBarText(), QString("Phone number is not available"));
    }

    // Each refused file of a drop gets a red bar of its own, one after the other.
    void everyRefusedDropIsToldInItsOwnRedBar()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages/timeline/900", "messageList"));
        QTemporaryDir dir;
        const QUrl big = writeFile(dir, "big.pdf", QByteArray(11 * 1024 * 1024, 'x'));
        const QUrl bigger = writeFile(dir, "bigger.pdf", QByteArray(12 * 1024 * 1024, 'x'));
        w.dropFiles(w.find("messageList"), { big, bigger });
        QTRY_COMPARE_WITH_TIMEOUT(
            w.messageBarText(), QString("File too large (11.0 MB). Maximum is 10 MB."), 5000);
        QCOMPARE(w.property("messageBarBackground", "color").value<QColor>(), QColor("#EF4444"));
        QTRY_COMPARE_WITH_TIMEOUT(
            w.messageBarText(), QString("File too large (12.0 MB). Maximum is 10 MB."), 8000);
        QCOMPARE(w.property("messageBarBackground", "color").value<QColor>(), QColor("#EF4444"));
        QVERIFY(w.waitUntilGone("messageBarText", 8000));
        QVERIFY(w.findAll("attachmentThumbnail").isEmpty());
    }

    // The list, its row actions (none of which the service offers), and a conversation open
    // with live delivery, sending, a failed send and attachments dropped onto it.
    void readSendAndReceiveInAConversation()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages", "conversationName"));
        QTRY_COMPARE(w.texts("conversationName").first(), QString("Jordan Blake"));
        QCOMPARE(w.texts("conversationBadge").first(), QString("2"));
        QVERIFY(w.find("newConversationButton")->isEnabled());
        QTest::qWait(500);
        w.shot("conversations");

        // Long press: the options; Pin and Mute say they are not available.
        longPress(w, w.findAll("conversationTile").first());
        QVERIFY(w.waitFor("optionsPin"));
        QCOMPARE(w.text("optionsName"), QString("Jordan Blake"));
        QVERIFY(w.click("optionsPin"));
        QTRY_COMPARE(w.messageBarText(), QString("Pin is not available for conversations"));
        QVERIFY(w.waitUntilGone("optionsPin"));
        QTest::qWait(300);
        longPress(w, w.findAll("conversationTile").first());
        QVERIFY(w.waitFor("optionsMute"));
        QVERIFY(w.click("optionsMute"));
        QTRY_COMPARE(w.messageBarText(), QString("Mute is not available for conversations"));
        QVERIFY(w.waitUntilGone("optionsMute"));

        // Open: the row is read, the timeline shows the thread under its day pills.
        QTest::qWait(300);
        QVERIFY(w.clickItem(w.findAll("conversationTile").first()));
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/messages/timeline/900"), 5000);
        QVERIFY(w.waitFor("messageText"));
        QCOMPARE(w.text("timelineTitle"), QString("Jordan Blake"));
        QCOMPARE(w.text("timelineNumber"), QString("+15550142201"));
        QTRY_VERIFY(w.texts("messageText").contains("Thanks! Here is my insurance card."));
        QVERIFY(!w.findAll("daySeparator").isEmpty());
        auto &conversations = f.container.read(conversationsProvider);
        QCOMPARE(conversations.state().conversations.first().unreadCount, 0);
        QVERIFY(f.subscribed("private-conversation.900"));
        QTest::qWait(300);
        w.shot("timeline");

        // A message on the channel shows once, and no notification while the conversation is open.
        const int notifications = f.notificationCount();
        const QString text = QStringLiteral("<img src=x> on my way");
        standin::receiveMessage(f.standin, jordan, text);
        QTRY_COMPARE_WITH_TIMEOUT(w.texts("messageText").count(text), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(w.texts("messageText").count(text), 1);
        QCOMPARE(f.notificationCount(), notifications);

        // Send a text: it goes out and shows once, though the channel echoes it.
        QVERIFY(w.type("composerField", "See you at ten"));
        QVERIFY(w.click("sendButton"));
        QTRY_COMPARE(w.text("composerField"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(w.texts("messageText").count("See you at ten"), 1, 5000);
        QCOMPARE(f.standin.requests("POST", jordanMessages).last().json().value("content").toString(),
            QString("See you at ten"));
        QTest::qWait(300);
        QCOMPARE(w.texts("messageText").count("See you at ten"), 1);

        // A failed send says so over the messages and gives the text back.
        f.standin.injectFault({ .method = "POST", .path = jordanMessages, .status = 500 });
        QVERIFY(w.type("composerField", "Lost?"));
        QVERIFY(w.click("sendButton"));
        QTRY_COMPARE_WITH_TIMEOUT(w.text("composerField"), QString("Lost?"), 5000);
        QCOMPARE(w.texts("messageText").count("Lost?"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.messageBarText().contains("Injected failure"), 3000);
        QVERIFY(w.find("messageList"));
        w.find("composerField")->setProperty("text", QString());

        // Drop a picture and a file over the size cap: the picture waits, the other is refused.
        QTemporaryDir dir;
        const QUrl photo = writeFile(dir, "card.png", pngBytes());
        const QUrl huge = writeFile(dir, "scan.pdf", QByteArray(11 * 1024 * 1024, 'x'));
        w.dropFiles(w.find("messageList"), { photo, huge }, false);
        QVERIFY(w.waitFor("dropOverlay"));
        w.shot("timeline-drop-overlay");
        w.dropFiles(w.find("messageList"), { photo, huge });
        QTRY_COMPARE_WITH_TIMEOUT(
            w.messageBarText(), QString("File too large (11.0 MB). Maximum is 10 MB."), 5000);
        QVERIFY(w.waitUntilGone("dropOverlay"));
        QTRY_COMPARE(w.findAll("attachmentThumbnail").size(), 1);
        QCOMPARE(w.text("attachmentSize"), QString("%1 B").arg(pngBytes().size()));
        QCOMPARE(w.property("composerField", "placeholderText").toString(), QString("Add a caption..."));
        // A folder is no file: it is reported and the overlay goes.
        w.dropFiles(w.find("messageList"), { QUrl::fromLocalFile(dir.path()), photo });
        QTRY_COMPARE_WITH_TIMEOUT(w.messageBarText(), QString("A dropped item could not be read"), 5000);
        QTRY_COMPARE(w.findAll("attachmentThumbnail").size(), 2);
        QVERIFY(w.waitUntilGone("dropOverlay"));
        QTest::qWait(300);
        w.shot("timeline-attachments");
        QVERIFY(w.clickItem(w.findAll("attachmentRemove").at(1)));
        QTRY_COMPARE(w.findAll("attachmentThumbnail").size(), 1);

        // Send it: a multipart request with the file reaches the service.
        QVERIFY(w.type("composerField", "Card"));
        QVERIFY(w.click("sendButton"));
        QTRY_COMPARE_WITH_TIMEOUT(w.findAll("attachmentThumbnail").size(), 0, 5000);
        const standin::Request sent = f.standin.requests("POST", jordanMessages).last();
        QVERIFY(sent.isMultipart());
        QStringList names;
        for (const standin::FormPart &part : sent.formParts())
            names.append(
                part.name + "=" + (part.fileName.isEmpty() ? QString::fromUtf8(part.data) : part.fileName));
        QVERIFY2(names.contains("content=Card") && names.contains("attachments[0]=card.png"),
            qPrintable(names.join(", ")));
        QTRY_COMPARE_WITH_TIMEOUT(w.texts("messageText").count("Card"), 1, 5000);
    }

    // A send that fails in a conversation without messages: the empty page stays (no load
    // error), the bar says why in words and the text comes back.
    void aFailedSendIsNoFailedLoad()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages/timeline/904", "timelineEmpty"));
        f.standin.injectFault(
            { .method = "POST", .path = "/api/v1/mobile/sms/conversations/{id}/messages", .status = 500 });
        QVERIFY(w.type("composerField", "Hello?"));
        QVERIFY(w.click("sendButton"));
        QTRY_COMPARE_WITH_TIMEOUT(w.messageBarText(), QString("Message not sent: Injected failure"), 5000);
        QTRY_COMPARE(w.text("composerField"), QString("Hello?"));
        QVERIFY(w.find("timelineEmpty"));
        QVERIFY(!w.find("timelineError"));
        QTest::qWait(300);
        w.shot("timeline-send-failed");
    }

    // The service stores and announces the message but answers only after the client's 30 s:
    // the message shows once, the text is not offered again, and Enter sends nothing more.
    void aTimedOutSendThatArrivedIsNotOfferedAgain()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages/timeline/900", "messageText"));
        QVERIFY(f.subscribed("private-conversation.900"));
        f.standin.injectFault({ .method = "POST",
            .path = "/api/v1/mobile/sms/conversations/{id}/messages",
            .delay = std::chrono::seconds(31) });
        QVERIFY(w.type("composerField", "Still on for ten?"));
        w.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w.texts("messageText").count("Still on for ten?"), 1, 5000);
        QVERIFY(!w.property("sendButton", "enabled").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(w.property("sendButton", "enabled").toBool(), 40000);
        QTest::qWait(500);
        QCOMPARE(w.text("composerField"), QString());
        QVERIFY(!w.messageBarText().contains("not sent"));
        w.key(Qt::Key_Return);
        QTest::qWait(2000); // and the late answer
        QCOMPARE(w.texts("messageText").count("Still on for ten?"), 1);
        QCOMPARE(f.standin.requests("POST", jordanMessages).size(), 1);
    }

    // Another line whose inbox fails: its failure shows, not the list of the line left; Retry
    // loads the line asked for.
    void aFailedLineSwitchShowsItsOwnFailure()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages", "conversationName"));
        QTRY_VERIFY(w.texts("conversationName").contains("Jordan Blake"));
        f.standin.injectFault({ .method = "GET",
            .path = "/api/v1/mobile/sms/phone-numbers/{id}/conversations",
            .status = 500 });
        f.container.read(conversationsProvider).startSelectPhoneNumber(9);
        QVERIFY(w.waitFor("conversationsError"));
        QCOMPARE(w.texts("conversationName"), QStringList());
        QVERIFY(w.texts("conversationsErrorText").first().contains("Injected failure"));
        QTest::qWait(300);
        w.shot("conversations-line-failed");
        QVERIFY(w.click("conversationsRetry"));
        QTRY_COMPARE_WITH_TIMEOUT(w.texts("conversationName"), QStringList { "Luis Ortega" }, 5000);
    }

    // "Create Contact" on a conversation with a number only: the number goes into the phone
    // field, a second click while the sheet closes saves nothing more, and the header names
    // the new contact.
    void aContactMadeFromAConversationIsSavedOnceAndShown()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages", "conversationName"));
        QTRY_VERIFY(w.texts("conversationName").contains("+15550142205"));
        // Opened from its row, which hands the conversation to the page.
        QQuickItem *row = nullptr;
        for (QQuickItem *name : w.findAll("conversationName")) {
            if (name->property("text").toString() == QLatin1String("+15550142205"))
                row = name;
        }
        QVERIFY(w.clickItem(row));
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/messages/timeline/901"), 5000);
        QVERIFY(w.waitFor("messageText"));
        QCOMPARE(w.text("timelineTitle"), QString("+15550142205"));
        QVERIFY(w.click("timelineContactButton"));
        QVERIFY(w.waitFor("formSubmit"));
        QCOMPARE(w.text("formFirstName"), QString());
        QCOMPARE(w.text("formPhone"), QString("+15550142205"));
        QVERIFY(w.type("formFirstName", "Dana"));
        QTest::qWait(200);
        w.shot("timeline-create-contact");
        const QString contacts = QStringLiteral("/api/v1/mobile/contacts");
        QQuickItem *save = w.find("formSubmit");
        QVERIFY(w.clickItem(save));
        QTRY_COMPARE_WITH_TIMEOUT(f.standin.requests("POST", contacts).size(), 1, 5000);
        QTest::qWait(80); // a double click's second press, once the first save is answered
        QVERIFY(w.clickItem(save));
        QTRY_COMPARE_WITH_TIMEOUT(w.text("timelineTitle"), QString("Dana"), 5000);
        QVERIFY(w.waitUntilGone("formSubmit"));
        QTest::qWait(500);
        QCOMPARE(f.standin.requests("POST", contacts).size(), 1);
        const QJsonObject body = f.standin.requests("POST", contacts).first().json();
        QCOMPARE(body.value("first_name").toString(), QString("Dana"));
        QCOMPARE(body.value("phone_number").toString(), QString("+15550142205"));
        QVERIFY(w.click("timelineContactButton"));
        QVERIFY(w.waitFor("detailName"));
        QTRY_COMPARE(w.text("detailName"), QString("Dana"));
    }

    // Archive and Delete behind a row's swipe: Delete asks first, as drawn; then the bar says
    // that the service does not offer it, and the row stays.
    // A phone photo in a message shows (not the broken-picture box), and showing it again later
    // downloads nothing.
    void largePhotoShowsAndIsFetchedOnce()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        const QByteArray photo = phonePhoto();
        f.standin.route("GET", "/media/mms/{file}", [photo](standin::Standin &, const standin::Request &) {
            return standin::Reply::bytes(photo, "image/jpeg");
        });
        const QString photoPath = QStringLiteral("/media/mms/insurance-card.png");
        MessagingWindow w(f);
        QVERIFY(w.openAt(QStringLiteral("/messages/timeline/%1").arg(jordan), "messageText"));
        QTRY_VERIFY_WITH_TIMEOUT(w.find("messageImage"), 10000);
        QVERIFY(!w.find("messageImageBroken"));
        QTest::qWait(300);
        w.shot("timeline-large-photo");

        w.router().go("/messages/timeline/902");
        QTRY_COMPARE_WITH_TIMEOUT(w.text("timelineTitle"), QString("Priya Raman"), 5000);
        w.router().go(QStringLiteral("/messages/timeline/%1").arg(jordan));
        QTRY_COMPARE_WITH_TIMEOUT(w.text("timelineTitle"), QString("Jordan Blake"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w.find("messageImage"), 5000);
        QVERIFY(!w.find("messageImageBroken"));
        QCOMPARE(f.standin.requests("GET", photoPath).size(), 1);
    }

    void swipeActionsAreNotAvailable()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages", "conversationName"));
        QTRY_COMPARE(w.texts("conversationName").first(), QString("Jordan Blake"));
        const QStringList listed = w.texts("conversationName");
        QTest::qWait(500); // the rows' entrance

        QQuickItem *row = w.findAll("conversationTile").first();
        swipeToStart(w, row);
        QVERIFY(w.waitFor("swipeArchive"));
        QTRY_VERIFY(swipePosition(row) < -0.4);
        w.shot("conversations-swiped");
        QVERIFY(w.waitFor("swipeDelete"));
        QVERIFY(w.click("swipeArchive"));
        QTRY_COMPARE_WITH_TIMEOUT(
            w.messageBarText(), QString("Archive is not available for conversations"), 2000);
        QTRY_COMPARE(swipePosition(row), 0.0);

        swipeToStart(w, row);
        QTRY_VERIFY(swipePosition(row) < -0.4);
        QVERIFY(w.click("swipeDelete"));
        QVERIFY(w.waitFor("deletePrompt"));
        QCOMPARE(w.text("deletePrompt"),
            QString("Are you sure you want to delete the conversation with \"Jordan Blake\"?"));
        QVERIFY(w.click("deleteConfirm"));
        QTRY_COMPARE(w.messageBarText(), QString("Delete is not available for conversations"));
        QVERIFY(w.waitUntilGone("deletePrompt"));
        QCOMPARE(w.texts("conversationName"), listed);
        for (const standin::Request &r : f.standin.requests())
            QVERIFY2(r.method == "GET" || !r.path.contains("/conversations/900"),
                qPrintable(QString::fromLatin1(r.method) + u' ' + r.path));

        // Closed again, a tap on the row opens the conversation.
        QTRY_COMPARE(swipePosition(row), 0.0);
        QVERIFY(w.clickItem(row));
        QTRY_COMPARE(w.router().location(), QString("/messages/timeline/900"));

        // A vertical drag over the rows scrolls the list and opens no row.
        w.window->resize(1400, 420);
        QQuickItem *list = w.find("conversationList");
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() + 100);
        const qreal top = list->property("contentY").toReal();
        drag(w, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint(), QPoint(0, -100));
        QTRY_VERIFY(list->property("contentY").toReal() > top + 50);
        for (QQuickItem *tile : w.findAll("conversationTile"))
            QCOMPARE(swipePosition(tile), 0.0);
        QCOMPARE(w.router().location(), QString("/messages/timeline/900"));
    }

    // Attach: "Browse Files" asks for every kind MMS carries, "Photo Library" for pictures only.
    // Each file that fails validation is told in a red bar of its own; the eleventh is not added.
    void attachFromTheFilePicker()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        auto picker = std::make_shared<AnsweringFilePicker>();
        f.registry.registerPlugin<platform::FilePicker>(picker);
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages/timeline/900", "messageText"));

        QList<platform::PickedFile> browsed;
        for (int i = 1; i <= 8; ++i)
            browsed << picked(QStringLiteral("photo-%1.png").arg(i), pngBytes());
        // The picker leaves a file over the cap unread, with its real size.
        browsed << picked("notes.exe", "MZ") << picked("visit.mp4", {}, 30 * 1000 * 1000);
        picker->answers = { browsed,
            { picked("photo-9.png", pngBytes()), picked("photo-10.png", pngBytes()),
                picked("photo-11.png", pngBytes()) } };

        QVERIFY(w.click("attachButton"));
        QVERIFY(w.waitFor("attachFiles"));
        QVERIFY(w.click("attachFiles"));
        QVERIFY(w.waitUntilGone("attachFiles"));
        QTRY_COMPARE_WITH_TIMEOUT(w.property("attachmentStrip", "count").toInt(), 8, 5000);
        QCOMPARE(picker->asked.size(), 1);
        QCOMPARE(picker->asked.last().extensions, MediaPickerService::allowedExtensions());
        QVERIFY(picker->asked.last().multiple);
        QCOMPARE(picker->asked.last().maxBytes, MediaPickerService::maxFileSize);
        QTRY_COMPARE_WITH_TIMEOUT(
            w.messageBarText(), QString("File type .exe is not supported for MMS."), 5000);
        QCOMPARE(w.property("messageBarBackground", "color").value<QColor>(), QColor("#EF4444"));
        QTRY_COMPARE_WITH_TIMEOUT(
            w.messageBarText(), QString("File too large (28.6 MB). Maximum is 10 MB."), 8000);
        QCOMPARE(w.property("messageBarBackground", "color").value<QColor>(), QColor("#EF4444"));
        QVERIFY(w.waitUntilGone("messageBarText", 8000));
        QCOMPARE(w.property("composerField", "placeholderText").toString(), QString("Add a caption..."));

        QVERIFY(w.click("attachButton"));
        QVERIFY(w.waitFor("attachPhotos"));
        QVERIFY(w.click("attachPhotos"));
        QTRY_COMPARE_WITH_TIMEOUT(picker->asked.size(), 2, 5000);
        QVERIFY(picker->asked.last().extensions.contains("png"));
        QVERIFY(!picker->asked.last().extensions.contains("mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(w.property("attachmentStrip", "count").toInt(), 10, 5000);
        QTest::qWait(300);
        QCOMPARE(w.property("attachmentStrip", "count").toInt(), 10);
        QCOMPARE(w.messageBarText(), QString());

        // Cancelled: nothing changes.
        QVERIFY(w.click("attachButton"));
        QVERIFY(w.waitFor("attachFiles"));
        QVERIFY(w.click("attachFiles"));
        QTRY_COMPARE_WITH_TIMEOUT(picker->asked.size(), 3, 5000);
        QTest::qWait(300);
        QCOMPARE(w.property("attachmentStrip", "count").toInt(), 10);
    }

    // With the desktop's own file dialog (no portal): a picture is picked and sent, and the
    // paperclip then opens its sheet again, inside the window, ready to be used.
    void attachSheetOpensAgainAfterASentAttachment()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        PrivateBus bus; // no portal on it
        QVERIFY(bus.isRunning());
        MessagingWindow w(f);
        QPointer<QQuickWindow> window = w.window;
        f.registry.registerPlugin<platform::FilePicker>(std::make_shared<plugins::DesktopFilePicker>(
            [window] { return window.data(); }, bus.connect(QStringLiteral("picker"))));
        QTemporaryDir dir;
        const QUrl photo = writeFile(dir, "visit.png", pngBytes());
        QVERIFY(w.openAt("/messages/timeline/900", "messageText"));

        const auto sheetInWindow = [&](const QString &entry) {
            QQuickItem *item = w.find(entry);
            if (!item || !w.find("sheetSurface"))
                return false;
            const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return QRectF(0, 0, w.window->width(), w.window->height()).contains(at);
        };
        const auto fileDialog = [&]() -> QObject * {
            for (QObject *o : w.window->findChildren<QObject *>()) {
                if (o->inherits("QQuickFileDialogImpl") && o->property("visible").toBool())
                    return o;
            }
            return nullptr;
        };
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(w.click("attachButton"));
            QTRY_VERIFY2_WITH_TIMEOUT(
                sheetInWindow("attachPhotos"), qPrintable(QString("round %1: no sheet").arg(round)), 3000);
            QVERIFY(w.click("attachPhotos"));
            QObject *dialog = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = fileDialog()), 5000);
            QTest::qWait(400); // the user finds the file
            QVERIFY(dialog->setProperty("selectedFile", photo));
            QMetaObject::invokeMethod(dialog, "accept");
            QTRY_COMPARE_WITH_TIMEOUT(w.property("attachmentStrip", "count").toInt(), 1, 5000);
            QVERIFY(w.click("sendButton"));
            QTRY_COMPARE_WITH_TIMEOUT(w.property("attachmentStrip", "count").toInt(), 0, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(f.standin.requests("POST", jordanMessages).size(), round, 5000);
        }
    }

    // Older pages go in front of the messages being read, which stay where they are; only a
    // new newest message moves the list to its end.
    void readingPlaceHoldsWhileOlderMessagesLoad()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/phone"), 5000);
        QVERIFY(f.connected());
        w.router().go("/messages/timeline/905");
        QVERIFY(w.waitFor("messageText"));
        QQuickItem *list = w.find("messageList");
        const TimelineNotifier &timeline = f.container.read(timelineProvider, harbor);
        QTRY_VERIFY_WITH_TIMEOUT(
            timeline.state().messages.size() == 20 && list->property("atYEnd").toBool(), 5000);
        QVERIFY(f.subscribed("private-conversation.905"));

        // Read back to the oldest message shown: the page before it loads.
        const QStringList oldestShown { "Message 26 about the supply order",
            "Message 6 about the supply order" };
        for (int page = 0; page < 2; ++page) {
            list->setProperty("contentY", list->property("originY"));
            QTRY_COMPARE_WITH_TIMEOUT(int(timeline.state().messages.size()), page == 0 ? 40 : 45, 5000);
            QTRY_VERIFY(!timeline.state().isLoadingMore);
            QTest::qWait(200);
            QQuickItem *read = messageItem(w, oldestShown[page]);
            QVERIFY(read);
            // Still at the top of the view: at most its day pill (which the older page may take
            // away) and the paging spinner off, not a page further down.
            const qreal y = viewportY(list, read);
            QVERIFY2(y > -80 && y < list->height() / 2, qPrintable(QString::number(y)));
            QVERIFY(!list->property("atYBeginning").toBool());
            QVERIFY(!list->property("atYEnd").toBool());
        }
        QVERIFY(!timeline.state().hasMore);
        w.shot("timeline-paged-back");

        standin::receiveMessage(f.standin, harbor, "The truck is at the dock");
        QTRY_VERIFY_WITH_TIMEOUT(messageItem(w, "The truck is at the dock"), 5000);
        // The list goes to its end, though the new row grows once laid out (its day pill, the
        // wrapped text): the message ends fully in view, and stays there.
        const auto fullyInView = [&] {
            QQuickItem *item = messageItem(w, "The truck is at the dock");
            const qreal y = item ? viewportY(list, item) : -1;
            return y >= 0 && y + item->height() <= list->height();
        };
        QTRY_VERIFY_WITH_TIMEOUT(fullyInView(), 3000);
        QTest::qWait(500);
        QVERIFY(fullyInView());
        QVERIFY(list->property("atYEnd").toBool());
    }
};

QTEST_MAIN(TestMessagingScreens)
#include "test_messaging_screens.moc"
