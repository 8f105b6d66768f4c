#include "core/network/api_endpoints.h"
#include "features/app_shell/router/app_router.h"
#include "features/calls/presentation/history/history_rules.h"
#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/voicemail/presentation/providers/voicemails_notifier.h"
#include "shared/theme/theme_mode_controller.h"

#include <broadcasting.h>
#include <large_account.h>
#include <olvex/test/call_peers.h>
#include <olvex/test/pusher_test_server.h>
#include <olvex/test/quick_window.h>
#include <olvex/test/signed_in_engine.h>
#include <qt_pusher_channels.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

using namespace olvex;
using namespace olvex::testing;

namespace {

// Alex signed in, with the real engine on the test Kamailio and the real-time channel on our
// own server.
struct PanesFixture : SignedInEngine {
    PusherTestServer pusher;

    PanesFixture(const test::KamailioServer &kamailio, const QString &stunUrl)
        : SignedInEngine(kamailio, stunUrl)
    {
        // qFatal ends the whole run. A QVERIFY would by default only return from the constructor,
        // and the test would go on with a half-built fixture.
        if (!pusher.start())
            qFatal("real-time test server did not start");
        standin::Broadcasting &b = standin::broadcasting(server);
        b.key = pusher.key();
        b.secret = pusher.secret();
        b.port = pusher.port();
        b.publish = [this](const QString &channel, const QString &event, const QJsonObject &data) {
            pusher.publish(channel, event, data);
        };
        registry.registerPlugin<platform::PusherChannels>(std::make_shared<plugins::QtPusherChannels>());
    }
};

// The first row the list shows at its top edge.
int topRow(QQuickItem *list)
{
    // Stays -1 if the call below cannot be made, the same value indexAt gives when no row lies at
    // the point.
    int row = -1;
    // indexAt wants content coordinates, hence contentY. The one extra pixel puts the point inside
    // a row instead of on its border: with rows 64 high and contentY at 9600, y is 9601 and the
    // answer is row 150.
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
        Q_ARG(qreal, list->property("contentY").toDouble() + 1));
    return row;
}

// One role of a row of the list's model, by the role's name.
QVariant rowValue(QQuickItem *list, int row, const QByteArray &role)
{
    // Reads the model and not the delegates, so it also works for rows that are scrolled out of
    // view and have no item.
    const auto *model = list->property("model").value<QAbstractItemModel *>();
    // roleNames() maps numbers to names, so key() looks the number up backwards. A name the model
    // does not have gives 0, which is Qt::DisplayRole, so a misspelt role reads another value and
    // does not fail by itself.
    return model->data(model->index(row, 0), model->roleNames().key(role));
}

// Holds the fixture by reference, so the fixture has to be declared before the Desktop and outlive
// it. The window contains nothing but RoutedContent, which means that what it shows depends on the
// route.
struct Desktop : QuickWindow {
    PanesFixture &fixture;
    explicit Desktop(PanesFixture &f, QSize size = QSize(1200, 800))
        : QuickWindow(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.AppShell
            ApplicationWindow {
                visible: true
                RoutedContent { anchors.fill: parent }
            })",
            size)
        , fixture(f)
    {
    }
    Router &router() { return *fixture.container->read(routerProvider).router(); }
    // Changes the route directly, without the rail or a menu. Use click() where the control itself
    // is under test.
    void go(const QString &path) { router().go(path); }
    // The phone section's add-contact sheet, from the options of the first shown caller who is
    // no contact yet.
    bool openAddContactSheet()
    {
        // The caller names appear once the history is loaded. Without this wait the loop below
        // could run over an empty state.
        if (!QTest::qWaitFor([&] { return !findAll("callName").isEmpty(); }, 5000))
            return false;
        QQuickItem *row = nullptr;
        // Walks the calls in state order and keeps the first that is no contact, has a row item
        // and lies fully above the window's lower edge. find() gives null for a call whose row is
        // not built, and such a call is passed over.
        for (const CallRecord &c : fixture.container->read(recentCallsProvider).state().calls) {
            QQuickItem *item
                = knownContactId(c) ? nullptr : find(QStringLiteral("call_") + QString::number(c.id));
            // The lower edge is what counts: in a window 800 high, a row from 760 to 824 is
            // refused, because a press near its end could miss the window.
            if (!row && item && item->mapToScene(QPointF(0, item->height())).y() < window->height())
                row = item;
        }
        // No suitable row is reported as false, so the caller's QVERIFY fails there and not at a
        // later step.
        if (!row)
            return false;
        const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        // A long press opens the row's options. qWait keeps the event loop running between press
        // and release, which the hold timer needs in order to fire.
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        QTest::qWait(1000);
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
        // The chain stops at the first step that fails. True means the sheet is open and its save
        // button was found.
        return waitFor("optionAddContact") && click("optionAddContact") && waitFor("addContactSave");
    }
    // Each section in the light and the dark theme (written only when screenshots are asked for).
    void shoot(const QString &name)
    {
        // Returns before the theme is touched, so a run without screenshots never changes the
        // theme here.
        if (qEnvironmentVariableIsEmpty("OLVEX_SCREENSHOT_DIR"))
            return;
        auto &theme = fixture.container->read(themeModeProvider);
        for (const auto mode : { ThemeModeController::Mode::Light, ThemeModeController::Mode::Dark }) {
            theme.setMode(mode);
            // Gives the window time to repaint in the new colours before the picture is taken.
            QTest::qWait(150);
            saveShot(name + (mode == ThemeModeController::Mode::Dark ? "-dark" : "-light"));
        }
        // The loop ends in dark, so light is set again for the steps that follow.
        theme.setMode(ThemeModeController::Mode::Light);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one with the same name. The chosen caller line can carry over from one
// test to the next, so a test that depends on a line waits for it or selects it itself.
class TestWorkspacePanes : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;

private slots:
    void initTestCase()
    {
        // The style has to be set before any QML that uses Qt Quick Controls is loaded, which is
        // why it happens here and not in a test.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        OLVEX_START_CALL_PEERS(m_peers);
    }

    // One walk through the sections in a single window. The order matters: the inbox line moved
    // under Messages and the caller line cleared before Recents are the state that later steps
    // start from.
    void everySectionShowsItsPanes()
    {
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f, QSize(1280, 800));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);

        // Phone: the history panel beside the dial card; a pick seeds the dial card.
        QVERIFY(d.waitFor("panelCallsTab"));
        QVERIFY(!d.find("callHistoryPanelPlaceholder"));
        // A caller who is no contact yet is saved from the row's options in the short sheet;
        // the success is told and the calls load again.
        QVERIFY(d.openAddContactSheet());
        QVERIFY(!d.find("formMobile")); // the four fields only
        // An empty first name has to be stopped in the form itself: the error appears, and the
        // request log must show that no contact was posted.
        QVERIFY(d.type("addContactFirstName", ""));
        QVERIFY(d.click("addContactSave"));
        QTRY_COMPARE(d.property("addContactFirstName", "errorText").toString(), QString("Required"));
        // Counted after the error text has appeared, when the form has surely handled the click.
        // Counted earlier, a zero would prove nothing.
        QCOMPARE(f.server.requests("POST", ApiEndpoints::contacts).size(), 0);
        QVERIFY(d.type("addContactFirstName", "Pat "));
        // Taken before the save, so the later comparison sees only a load that the save brought
        // about and not the one from start-up.
        const auto loads = f.server.requests("GET", ApiEndpoints::recentCalls).size();
        QVERIFY(d.click("addContactSave"));
        QTRY_COMPARE_WITH_TIMEOUT(d.messageBarText(), QString("Contact added successfully"), 5000);
        QVERIFY(d.waitUntilGone("addContactSave"));
        const QJsonObject created = f.server.requests("POST", ApiEndpoints::contacts).first().json();
        QCOMPARE(created.value("first_name").toString(), QString("Pat ")); // sent as typed
        QCOMPARE(created.value("type").toString(), QString("personal"));
        // isNull() is true only for an explicit JSON null. A missing key would be undefined and
        // fail here, so the empty field has to be sent as null.
        QVERIFY(created.value("last_name").isNull());
        QTRY_VERIFY_WITH_TIMEOUT(f.server.requests("GET", ApiEndpoints::recentCalls).size() > loads, 5000);
        d.shoot("phone");

        // Messages: the start check loads the lines; a message from the other party arrives.
        QVERIFY(d.click("railItem_Messages"));
        // The notifier is kept by reference and state() is called anew at each use, so later
        // checks see the current state.
        auto &conversations = f.container->read(conversationsProvider);
        QTRY_VERIFY_WITH_TIMEOUT(!conversations.state().conversations.isEmpty(), 5000);
        QVERIFY(d.find("inboxLineSelector")->isVisible());
        const qint64 conversationId = conversations.state().conversations.last().id;
        const QString rowName = QStringLiteral("conversationRow_") + QString::number(conversationId);
        QVERIFY(d.waitFor(rowName));
        // A message published before anyone subscribes would reach nobody. Either the
        // conversation's own channel or that of the selected line is enough, so the wait ends with
        // whichever comes first.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.pusher.subscribers(QStringLiteral("private-conversation.") + QString::number(conversationId))
                    .isEmpty()
                || !f.pusher
                        .subscribers(QStringLiteral("private-phone-number.")
                            + QString::number(*conversations.state().selectedPhoneNumberId))
                        .isEmpty(),
            8000);
        standin::receiveMessage(f.server, conversationId, QStringLiteral("Running ten minutes late"));
        // Looks the row up by name on each try, as the list may rebuild or move it when the
        // message arrives.
        QTRY_COMPARE_WITH_TIMEOUT(
            d.property(rowName, "subtitle").toString(), QString("Running ten minutes late"), 5000);
        QVERIFY(d.clickItem(d.find(rowName)));
        QTRY_COMPARE(
            d.router().location(), QStringLiteral("/messages/timeline/") + QString::number(conversationId));
        QVERIFY(d.find(rowName)->property("selected").toBool());
        QVERIFY(d.find("newMessageButton")->isEnabled());
        d.shoot("messages");

        // The caller-ID line moves the inbox only when it has messaging; the selector shows it.
        auto &callerId = f.container->read(selectedCallerIdProvider);
        // The text the selector should show for a line, or an empty string if the inbox does not
        // have that line.
        const auto lineLabel = [&](qint64 id) {
            for (const PhoneNumber &line : conversations.state().phoneNumbers)
                if (line.id == id)
                    return line.formattedNumber;
            return QString();
        };
        const qint64 inboxLine = *conversations.state().selectedPhoneNumberId;
        auto noMessaging = callerId.select(913);
        // Nothing is expected to change, so there is no condition to poll for. The fixed wait
        // gives a wrong move of the inbox time to show itself.
        QTest::qWait(200);
        QCOMPARE(conversations.state().selectedPhoneNumberId, std::optional<qint64>(inboxLine));
        QCOMPARE(d.property("inboxLineSelector", "displayText").toString(), lineLabel(inboxLine));
        const qint64 otherLine = conversations.state().phoneNumbers.last().id;
        // Guards the next step: if both were the same line, the check that the inbox moved would
        // pass without any move.
        QVERIFY(otherLine != inboxLine);
        auto messaging = callerId.select(otherLine);
        QTRY_COMPARE(conversations.state().selectedPhoneNumberId, std::optional<qint64>(otherLine));
        QTRY_COMPARE(d.property("inboxLineSelector", "displayText").toString(), lineLabel(otherLine));
        // The list can be absent while the new line loads, so each try tests for null before it
        // reads the count.
        QTRY_VERIFY_WITH_TIMEOUT(
            d.find("paneList") && d.find("paneList")->property("count").toInt() > 0, 5000);

        QVERIFY(d.click("newMessageButton"));
        QTRY_COMPARE(d.router().location(), QString("/messages/new"));
        QVERIFY(d.waitFor("workspaceRoutedChild"));

        // Recents: the stand-in's calls name their line only in "caller_id"/"destination", which the
        // line filter does not read; with no outbound line every loaded call is listed.
        auto clear = f.container->read(selectedCallerIdProvider).select(std::nullopt);
        d.go("/recents");
        QVERIFY(d.waitFor("paneList"));
        QTRY_VERIFY_WITH_TIMEOUT(
            d.text("paneSubtitle").endsWith(" calls") && d.text("paneSubtitle") != "0 calls", 8000);

        // A well-formed id that no call has gives "Call not found", with a single blank as the
        // message.
        d.go("/recents/call/913000");
        QTRY_COMPARE(d.text("emptyStateTitle"), QString("Call not found"));
        QCOMPARE(d.text("emptyStateMessage"), QString(" "));
        // An id that is not a number gets the more general "Not found".
        d.go("/recents/call/abc");
        QTRY_COMPARE(d.text("emptyStateTitle"), QString("Not found"));
        d.go("/recents");
        QVERIFY(d.waitFor("paneSearchField"));
        QTRY_VERIFY(d.find("paneList")->property("count").toInt() > 0);
        // Remembered so that clearing the search can be shown to bring back the same number of
        // rows.
        const int calls = d.find("paneList")->property("count").toInt();
        // The subtitle counts the server's calls, not the rows the search leaves.
        const QString total
            = QString::number(f.container->read(recentCallsProvider).state().total) + " calls";
        QCOMPARE(d.text("paneSubtitle"), total);
        QVERIFY(d.type(QStringLiteral("paneSearchField"), QStringLiteral("zzqx")));
        QTRY_COMPARE(d.find("paneList")->property("count").toInt(), 0);
        QCOMPARE(d.text("paneSubtitle"), total);
        // One Backspace for each of the four letters in "zzqx". They go to the search field, which
        // still has the focus from the typing.
        for (int i = 0; i < 4; ++i)
            d.key(Qt::Key_Backspace);
        QTRY_VERIFY(d.find("paneList") && d.find("paneList")->property("count").toInt() == calls);
        d.shoot("recents");

        // Voicemail: loads on first show; an unread one plays and keeps its dot.
        d.go("/voicemail");
        auto &voicemails = f.container->read(voicemailsProvider);
        QTRY_VERIFY_WITH_TIMEOUT(!voicemails.state().voicemails.isEmpty(), 5000);
        std::optional<qint64> unread;
        int unreadRow = 0;
        // Finds the first unread voicemail and counts the read ones before it, which is its row.
        // With read, read, unread, read, unreadRow ends at 2; once unread is set, neither branch
        // does anything more.
        for (const Voicemail &v : voicemails.state().voicemails)
            if (!v.isRead && !unread)
                unread = v.id;
            else if (!unread)
                ++unreadRow;
        QVERIFY(unread);
        const QString vmRow = QStringLiteral("voicemailRow_") + QString::number(*unread);
        QTRY_VERIFY(d.find("paneList") && d.find("paneList")->property("count").toInt() > unreadRow);
        // The list builds items only near its visible part, so a distant row must be scrolled in
        // before find() can see it. At 64 pixels a row, this leaves two rows above the target: row
        // 10 gives 640 - 128 = 512, while row 1 gives -64 and is held at 0.
        d.find("paneList")->setProperty("contentY", std::max(0, unreadRow * 64 - 128));
        // Waits until the row exists and its lower edge is inside the window's 800 pixels, so the
        // click that follows can hit it.
        QTRY_VERIFY(
            d.find(vmRow) && d.find(vmRow)->mapToScene(QPointF(0, d.find(vmRow)->height())).y() < 800);
        QVERIFY(d.clickItem(d.find(vmRow)));
        QTRY_COMPARE(d.router().location(), QStringLiteral("/voicemail/") + QString::number(*unread));
        QVERIFY(d.waitFor("playButton", 8000));
        QVERIFY(d.click("playButton"));
        QVERIFY(d.waitFor("pauseSymbol", 8000));
        // Time for a read mark to take the dot away, which must not happen just because the
        // voicemail plays.
        QTest::qWait(300);
        QCOMPARE(d.find(vmRow)->findChild<QQuickItem *>("unreadDot")->isVisible(), true);
        d.shoot("voicemail");
        // The same button pauses, so the voicemail is not left playing when the walk moves on.
        QVERIFY(d.click("playButton"));

        // Settings: the menu selects the page's entry; the sessions page selects none.
        d.go("/settings/audio");
        QVERIFY(d.waitFor("settingsEntry_Audio"));
        QTRY_VERIFY(d.find("settingsEntry_Audio")->property("selected").toBool());
        QVERIFY(!d.find("settingsEntry_General")->property("selected").toBool());
        d.shoot("settings");
        d.go("/settings/sessions");
        QTRY_VERIFY(!d.find("settingsEntry_Audio")->property("selected").toBool());
        QVERIFY(d.click("settingsEntry_Profile"));
        QTRY_COMPARE(d.router().location(), QString("/settings/profile"));

        // Contacts: a search, then a contact's card and a real call to its number.
        d.go("/contacts");
        QTRY_VERIFY_WITH_TIMEOUT(
            d.find("paneList") && d.find("paneList")->property("count").toInt() > 15, 5000);
        QVERIFY(d.find("paneList")->property("count").toInt() <= 200);
        QVERIFY(d.type(QStringLiteral("paneSearchField"), QStringLiteral("zzqx")));
        QTRY_COMPARE_WITH_TIMEOUT(d.text("listEmptyTitle"), QString("No results"), 5000);
        // Again one Backspace for each letter of the search. The full list has to come back before
        // a contact can be picked from it.
        for (int i = 0; i < 4; ++i)
            d.key(Qt::Key_Backspace);
        QTRY_VERIFY_WITH_TIMEOUT(
            d.find("paneList") && d.find("paneList")->property("count").toInt() > 15, 5000);
        const QList<QQuickItem *> rows = d.findAll(QStringLiteral("contactRow_1001"));
        QVERIFY(!rows.isEmpty());
        QVERIFY(d.clickItem(rows.first()));
        QTRY_COMPARE(d.router().location(), QString("/contacts/1001"));
        QVERIFY(d.waitFor("contactCallButton"));
        QVERIFY(!d.text("infoValue_Phone").isEmpty());
        QVERIFY(d.find("contactRow_1001")->property("selected").toBool());
        d.shoot("contacts");
        // A contact the server does not have: the card's place says so, after "Error: ".
        d.go("/contacts/999999");
        QVERIFY(d.waitFor("paneErrorText", 8000));
        QVERIFY2(d.text("paneErrorText").startsWith("Error: "), qPrintable(d.text("paneErrorText")));
        // The error takes the card's place only, and the list beside it stays.
        QVERIFY(d.find("paneList"));
        d.go("/contacts/1001");
        QVERIFY(d.waitFor("contactCallButton"));
        // The call below is a real one, so the engine must first be registered with the SIP
        // server. That can take longer than the other waits allow.
        QTRY_VERIFY_WITH_TIMEOUT(f.sip().state().status == SipConnectionStatus::Registered, 15000);
        QVERIFY(d.click("contactCallButton"));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/call"), 5000);
        // Waits for the call to be over, before the window and engine are destroyed. Either no
        // session is left or the last one has ended; the first test also keeps the second from
        // reading an empty optional.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.sip().state().currentSession || f.sip().state().currentSession->status == CallStatus::Ended,
            10000);
    }

    // The detail pane's own "Transcription" card: there whenever the server sent a
    // transcription, an empty one too, and also when the audio cannot be loaded.
    // The add-contact sheet: one kind always chosen, one contact however often "Save Contact"
    // is pressed, and a result that comes after the sheet closed leaves the next opening alone.
    void addContactSheetSavesOnceAndOnlyWhileOpen()
    {
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f, QSize(1280, 800));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        QVERIFY(d.openAddContactSheet());
        // The two kinds as a pair, personal first, read from the sheet anew on each call.
        const auto kinds = [&] {
            return std::pair(d.property("addContactPersonal", "checked").toBool(),
                d.property("addContactShared", "checked").toBool());
        };
        QVERIFY(d.click("addContactPersonal"));
        QCOMPARE(kinds(), std::pair(true, false));
        QVERIFY(d.click("addContactShared"));
        // The second click on the kind already chosen must leave it chosen, or the sheet would
        // have no kind at all.
        QVERIFY(d.click("addContactShared"));
        QCOMPARE(kinds(), std::pair(false, true));

        QVERIFY(d.type("addContactFirstName", "Pat"));
        // With no status and only a delay, the request is still answered normally, just 800 ms
        // late. That keeps the save under way while the second click comes.
        f.server.injectFault({ .method = "POST",
            .path = ApiEndpoints::contacts,
            .status = std::nullopt,
            .delay = std::chrono::milliseconds(800) });
        QVERIFY(d.click("addContactSave"));
        QVERIFY(d.click("addContactSave"));
        QTRY_COMPARE_WITH_TIMEOUT(d.messageBarText(), QString("Contact added successfully"), 5000);
        QVERIFY(d.waitUntilGone("addContactSave"));
        // A second request might still be on its way when the sheet closes, so the count is taken
        // a little later.
        QTest::qWait(300);
        QCOMPARE(f.server.requests("POST", ApiEndpoints::contacts).size(), 1);
        QCOMPARE(f.server.requests("POST", ApiEndpoints::contacts).first().json().value("type").toString(),
            QString("shared"));

        // Closed while saving, opened again and typed into: the late result changes nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!d.find("messageBarText") || !d.find("messageBarText")->isVisible(), 6000);
        QVERIFY(d.openAddContactSheet());
        QVERIFY(d.type("addContactFirstName", "Sam"));
        f.server.injectFault({ .method = "POST",
            .path = ApiEndpoints::contacts,
            .status = std::nullopt,
            .delay = std::chrono::milliseconds(800) });
        QVERIFY(d.click("addContactSave"));
        // Closes the sheet while the answer is still held back by the delay, so the result finds
        // no sheet or, as below, a new one.
        QVERIFY(d.click("addContactClose"));
        QVERIFY(d.waitUntilGone("addContactSave"));
        QVERIFY(d.openAddContactSheet());
        QVERIFY(d.type("addContactLastName", "Lee"));
        // Closing does not call back the request: this is the second post of the test, after the
        // one saved above.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests("POST", ApiEndpoints::contacts).size(), 2, 5000);
        // Longer than the 800 ms delay, so the late answer has arrived by the time the next checks
        // look for its effects.
        QTest::qWait(1500);
        // The late result must not close the new sheet, clear what was typed into it or announce a
        // success.
        QVERIFY(d.find("addContactSave"));
        QCOMPARE(d.text("addContactLastName"), QString("Lee"));
        QVERIFY(d.messageBarText() != QString("Contact added successfully"));
    }

    void voicemailDetailShowsItsTranscriptionCard_data()
    {
        QTest::addColumn<qint64>("voicemailId");
        QTest::addColumn<bool>("audioFails");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("text");
        const QString jordan
            = "Hi, it's Jordan. Can you call me back about the Thursday appointment? Thanks.";
        // The rows separate an empty transcription from none: 723 has an empty one and still gets
        // its card, 722 has none and gets no card. Voicemail 725 runs twice, to show that the card
        // does not depend on the audio.
        QTest::newRow("transcribed") << qint64(725) << false << true << jordan;
        QTest::newRow("transcribed, audio failing") << qint64(725) << true << true << jordan;
        QTest::newRow("empty transcription") << qint64(723) << false << true << QString();
        QTest::newRow("no transcription") << qint64(722) << false << false << QString();
    }
    void voicemailDetailShowsItsTranscriptionCard()
    {
        QFETCH(qint64, voicemailId);
        QFETCH(bool, audioFails);
        QFETCH(bool, card);
        QFETCH(QString, text);
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        // Set before the Desktop is built, so even the first request for the audio fails. The -1
        // keeps the fault in place for repeated requests too.
        if (audioFails)
            f.server.injectFault({ .method = "GET",
                .path = ApiEndpoints::voicemailAudio(voicemailId),
                .status = 500,
                .times = -1 });
        Desktop d(f);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        d.go("/voicemail");
        // The detail is opened only after the list has loaded, so the voicemail is already known.
        QTRY_VERIFY_WITH_TIMEOUT(!f.container->read(voicemailsProvider).state().voicemails.isEmpty(), 5000);
        d.go(QStringLiteral("/voicemail/") + QString::number(voicemailId));
        // Waits for the player to settle, as a button or as an error. A missing card then means it
        // is not shown, and not that the pane is still being built.
        QVERIFY(d.waitFor(audioFails ? "playerError" : "playButton", 8000));
        QCOMPARE(bool(d.find("transcriptionCard")), card);
        if (card)
            QCOMPARE(d.text("transcriptionCardText"), text);
    }

    void failedLoadRetries_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("rowPrefix");
        // Messages fails at its lines, the first thing the section loads, so no conversation can
        // be listed either.
        QTest::newRow("messages") << "/messages"
                                  << "/api/v1/mobile/sms/phone-numbers"
                                  << "conversationRow_";
        QTest::newRow("contacts") << "/contacts"
                                  << "/api/v1/mobile/contacts"
                                  << "contactRow_";
        QTest::newRow("recents") << "/recents"
                                 << "/api/v1/calls-management/recent"
                                 << "callRow_";
        QTest::newRow("voicemail") << "/voicemail"
                                   << "/api/v1/mobile/voicemails"
                                   << "voicemailRow_";
    }
    // The pane's load fails until the service recovers; Retry then shows the rows.
    void failedLoadRetries()
    {
        QFETCH(QString, section);
        QFETCH(QString, route);
        QFETCH(QString, rowPrefix);
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        // Injected before the Desktop exists, because some loads already begin at start-up, ahead
        // of the visit to the section.
        f.server.injectFault({ .method = "GET", .path = route, .status = 500, .times = -1 });
        Desktop d(f);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        d.go(section);
        QVERIFY(d.waitFor("paneErrorText", 8000));
        QVERIFY(!d.text("paneErrorText").isEmpty());
        // The error replaces the list, so an old or empty list must not remain beside it.
        QVERIFY(!d.find("paneList"));
        QVERIFY(d.find("paneRetry"));

        // The stand-in's calls do not name the outbound line where the recents filter looks.
        auto &callerId = f.container->read(selectedCallerIdProvider);
        // Start-up picks a caller line by itself. Waiting for it first keeps that late choice from
        // replacing the empty one set next.
        QTRY_VERIFY_WITH_TIMEOUT(callerId.state().has_value(), 5000);
        auto everyLine = callerId.select(std::nullopt);

        f.server.clearFaults();
        QVERIFY(d.click("paneRetry"));
        QTRY_VERIFY_WITH_TIMEOUT(
            d.find("paneList") && d.find("paneList")->property("count").toInt() > 0, 8000);
        QVERIFY(!d.find("paneErrorText"));
        // Stays null if the list has no item for row 0, which the check below catches before the
        // item is used.
        QQuickItem *first = nullptr;
        QVERIFY(QMetaObject::invokeMethod(
            d.find("paneList"), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0)));
        QVERIFY(first && first->isVisible());
        // The name prefix proves that the rows belong to this section and are not left over from
        // another pane.
        QVERIFY2(first->objectName().startsWith(rowPrefix), qPrintable(first->objectName()));
    }

    void aFailedInboxWaitsForTryAgain_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("lines") << "/api/v1/mobile/sms/phone-numbers";
        QTest::newRow("conversations") << "/api/v1/mobile/sms/phone-numbers/{id}/conversations";
    }
    // Leaving the failed section and coming back asks the server nothing; Try Again does.
    void aFailedInboxWaitsForTryAgain()
    {
        QFETCH(QString, route);
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        f.server.injectFault({ .method = "GET", .path = route, .status = 500, .times = -1 });
        Desktop d(f);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        // Counts the GET requests for the lines and for anything below them, conversations
        // included, since those paths share the same beginning. Each match adds 1.
        const auto asked = [&] {
            int n = 0;
            for (const standin::Request &r : f.server.requests())
                n += r.method == "GET" && r.path.startsWith(ApiEndpoints::smsPhoneNumbers);
            return n;
        };
        d.go("/messages");
        QVERIFY(d.waitFor("paneErrorText", 8000));
        // Lets requests that are still under way reach the log before the starting count is taken.
        QTest::qWait(300);
        const int before = asked();
        for (int visit = 0; visit < 2; ++visit) {
            d.go("/phone");
            // Seeing the dial card proves that Messages was really left, so the next step is a
            // true return to it.
            QVERIFY(d.waitFor("dialerCard"));
            d.go("/messages");
            QVERIFY(d.waitFor("paneErrorText", 8000));
        }
        // Time for a late request to show up, because the check below expects none.
        QTest::qWait(500);
        QCOMPARE(asked(), before);

        // The inbox may be of a line without conversations (the caller line another test left).
        f.server.clearFaults();
        QVERIFY(d.click("paneRetry"));
        auto &conversations = f.container->read(conversationsProvider);
        // The count must have grown, which proves that the button asked the server, and both loads
        // must have ended without an error. No rows are required.
        QTRY_VERIFY_WITH_TIMEOUT(asked() > before && !conversations.state().isLoading
                && !conversations.state().isLoadingConversations && !conversations.state().error
                && !d.find("paneErrorText"),
            8000);
    }

    // The desktop never shows the mobile contacts screen, so it never asks for its first page.
    void contactsFromAnOpenTimelineBuildsOnlyThePanes()
    {
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        d.go("/messages");
        auto &conversations = f.container->read(conversationsProvider);
        // The first line has conversations, whatever caller line an earlier test left.
        QTRY_VERIFY_WITH_TIMEOUT(!conversations.state().phoneNumbers.isEmpty(), 5000);
        // Selected outright so the test has a timeline to open, whichever line the inbox started
        // with.
        conversations.startSelectPhoneNumber(conversations.state().phoneNumbers.first().id);
        QTRY_VERIFY_WITH_TIMEOUT(!conversations.state().conversations.isEmpty(), 5000);
        d.go("/messages/timeline/" + QString::number(conversations.state().conversations.first().id));
        QVERIFY(d.waitFor("workspaceRoutedChild"));
        // Requests from opening the timeline have to finish before the log is cleared, or they
        // would be counted as part of the visit to Contacts.
        QTest::qWait(300);
        f.server.clearLog();
        d.go("/contacts");
        QTRY_VERIFY_WITH_TIMEOUT(
            d.find("paneList") && d.find("paneList")->property("count").toInt() > 0, 8000);
        QTest::qWait(500);
        // The page size of each contacts request, with "-" for one that names none. The mobile
        // screen's first page is recognised by its size of 50.
        QStringList pageSizes;
        for (const standin::Request &r : f.server.requests("GET", ApiEndpoints::contacts))
            pageSizes.append(r.queryValue(QStringLiteral("per_page")).value_or(QStringLiteral("-")));
        QVERIFY2(!pageSizes.contains(QStringLiteral("50")), qPrintable(pageSizes.join(',')));
    }

    // A line picked in the inbox selector becomes the caller line and the inbox, loaded once.
    void inboxPickLoadsItsConversationsOnce()
    {
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        auto &callerId = f.container->read(selectedCallerIdProvider);
        QTRY_VERIFY_WITH_TIMEOUT(callerId.state().has_value(), 5000);
        d.go("/messages");
        auto &conversations = f.container->read(conversationsProvider);
        QTRY_VERIFY_WITH_TIMEOUT(
            !conversations.state().conversations.isEmpty() && !conversations.state().isLoadingConversations,
            5000);
        // A copy, so the indexes stay valid if the state changes. The same index names the line's
        // option in the selector.
        const QList<PhoneNumber> lines = conversations.state().phoneNumbers;
        int pick = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].id != conversations.state().selectedPhoneNumberId && lines[i].id != callerId.state())
                pick = i;
        QVERIFY(pick >= 0);
        const PhoneNumber line = lines[pick];

        // Cleared once the inbox has finished loading, so the counts below belong to the pick
        // alone.
        f.server.clearLog();
        QVERIFY(d.click("inboxLineSelector"));
        QVERIFY(d.waitFor(QStringLiteral("lineOption_") + QString::number(pick)));
        QVERIFY(d.click(QStringLiteral("lineOption_") + QString::number(pick)));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests("POST", ApiEndpoints::meActiveNumber).size(), 1, 5000);
        QTRY_COMPARE(conversations.state().selectedPhoneNumberId, std::optional<qint64>(line.id));
        QTRY_VERIFY_WITH_TIMEOUT(
            d.find("paneList") && d.find("paneList")->property("count").toInt() > 0, 5000);
        // A second load would follow the caller line's answer at once.
        QTest::qWait(300);
        const QString inbox
            = ApiEndpoints::smsPhoneNumbers + "/" + QString::number(line.id) + "/conversations";
        // Both the pick and the server's answer about the caller line could start a load. Exactly
        // one request shows that they do not each start their own.
        QCOMPARE(f.server.requests("GET", inbox).size(), 1);
        QCOMPARE(callerId.state(), std::optional<qint64>(line.id));
        QCOMPARE(d.property("inboxLineSelector", "displayText").toString(), line.formattedNumber);
    }

    void messagesPaneShowsProgressUntilItsLoadEnds_data()
    {
        QTest::addColumn<bool>("emptyInbox");
        QTest::newRow("conversations") << false;
        QTest::newRow("no conversations") << true;
    }
    // Slow lines: the pane shows progress, never "No messages", until the inbox has loaded.
    void messagesPaneShowsProgressUntilItsLoadEnds()
    {
        QFETCH(bool, emptyInbox);
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        // Replaces the conversations route of every line with an empty list, before the window
        // makes its first request.
        if (emptyInbox)
            f.server.userRoute("GET", ApiEndpoints::smsPhoneNumbers + "/{id}/conversations",
                [](standin::Standin &, const standin::Request &, standin::DemoUser &) {
                    return standin::Reply::json(QJsonObject { { "data", QJsonArray() } });
                });
        // Slows down the lines only, by 1500 ms each time. This opens the gap in which the pane
        // has nothing to show yet.
        f.server.injectFault({ .method = "GET",
            .path = ApiEndpoints::smsPhoneNumbers,
            .status = std::nullopt,
            .delay = std::chrono::milliseconds(1500),
            .times = -1 });
        Desktop d(f);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        d.go("/messages");

        auto &conversations = f.container->read(conversationsProvider);
        // The lines must be there as well as both flags being off. Before the first load starts
        // the flags may be off too, and that must not count as loaded.
        const auto loaded = [&] {
            const ConversationsState &s = conversations.state();
            return !s.phoneNumbers.isEmpty() && !s.isLoading && !s.isLoadingConversations;
        };
        bool progressShown = false;
        QElapsedTimer waited;
        waited.start();
        // Polled by hand because something has to hold on every step, not just at the end. qWait
        // runs the event loop, so loading goes on between looks, and the 8000 ms limit stops a
        // load that never ends.
        while (!loaded() && waited.elapsed() < 8000) {
            QVERIFY2(!d.find("listEmptyTitle"), qPrintable(QString::number(waited.elapsed()) + " ms"));
            progressShown = progressShown || d.find("paneLoading");
            QTest::qWait(20);
        }
        // The loop also ends when time runs out, so the load is checked once more.
        QVERIFY(loaded());
        // Without this, a pane that stayed blank during the load would pass.
        QVERIFY(progressShown);
        if (emptyInbox) {
            QTRY_COMPARE(d.text("listEmptyTitle"), QString("No messages"));
        } else {
            QTRY_VERIFY(d.find("paneList") && d.find("paneList")->property("count").toInt() > 0);
            QVERIFY(!d.find("listEmptyTitle"));
        }
        QVERIFY(!d.find("paneLoading"));
    }

    void scrolledConversationsKeepTheirPlace_data()
    {
        QTest::addColumn<bool>("messageArrives");
        QTest::newRow("a conversation in view opened and marked read") << false;
        QTest::newRow("a message arrives for a conversation in view") << true;
    }
    // A user deep in a long list who opens a conversation or gets a message stays where he is.
    void scrolledConversationsKeepTheirPlace()
    {
        QFETCH(bool, messageArrives);
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        // Added before the window opens, so the first load already brings a list long enough to
        // scroll far into.
        standin::growConversations(f.server, 1, 300);
        Desktop d(f);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        d.go("/messages");
        auto &conversations = f.container->read(conversationsProvider);
        QTRY_VERIFY_WITH_TIMEOUT(
            d.find("paneList") && d.find("paneList")->property("count").toInt() > 300, 10000);
        const QString lineChannel
            = "private-phone-number." + QString::number(*conversations.state().selectedPhoneNumberId);
        // The message sent below travels over this channel and would be lost if it were sent
        // before the subscription stands.
        QTRY_VERIFY_WITH_TIMEOUT(!f.pusher.subscribers(lineChannel).isEmpty(), 10000);
        // This pointer is used to the end of the test, so the same list item has to survive the
        // updates. A pane that rebuilt its list would also lose the scroll position.
        QQuickItem *list = d.find("paneList");
        // The view mode is passed as a plain int, because the QML enum has no C++ name here.
        QMetaObject::invokeMethod(
            list, "positionViewAtIndex", Q_ARG(int, 150), Q_ARG(int, 1 /* ListView.Beginning */));
        QTest::qWait(100);
        const int top = topRow(list);
        QVERIFY2(top >= 145, qPrintable(QString::number(top)));
        // Begins one row below the top, as the top row may be partly cut off. For the opening case
        // it goes on to the next unread row, since a read mark shows only where there was
        // something unread: with top 150 and counts 0, 0, 2 below it, row is 153.
        int row = top + 1;
        while (!messageArrives && rowValue(list, row, "unreadCount").toInt() == 0)
            ++row;
        // The id is kept because the conversation may change its row when the list is sorted
        // again.
        const qint64 id = rowValue(list, row, "conversationId").toLongLong();
        const int unread = rowValue(list, row, "unreadCount").toInt();

        if (messageArrives) {
            standin::receiveMessage(f.server, id, QStringLiteral("Is the order still on?"));
        } else {
            QVERIFY(d.waitFor(QStringLiteral("conversationRow_") + QString::number(id)));
            QVERIFY(d.click(QStringLiteral("conversationRow_") + QString::number(id)));
        }
        // Searches the model for the conversation wherever it now stands. -1 means it is no longer
        // listed, which matches neither expected count.
        const auto unreadNow = [&] {
            for (int r = 0; r < list->property("count").toInt(); ++r)
                if (rowValue(list, r, "conversationId").toLongLong() == id)
                    return rowValue(list, r, "unreadCount").toInt();
            return -1;
        };
        // With 2 unread before, an arriving message must give 3 and opening the conversation must
        // give 0.
        QTRY_COMPARE_WITH_TIMEOUT(unreadNow(), messageArrives ? unread + 1 : 0, 10000);
        QTest::qWait(300); // the lines' counts come again after a read mark
        // One row of drift is allowed, for a conversation that moves past the top edge: from row
        // 150, anything from 149 to 151 passes.
        QVERIFY2(std::abs(topRow(list) - top) <= 1,
            qPrintable(QStringLiteral("from row %1 to %2").arg(top).arg(topRow(list))));
    }

    void minimumWindowShowsEverySection()
    {
        // Checks almost nothing and serves to take pictures, so it is skipped unless a directory
        // for them is set.
        if (qEnvironmentVariableIsEmpty("OLVEX_SCREENSHOT_DIR"))
            QSKIP("only for looking at the panes");
        PanesFixture f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f, QSize(400, 300));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        for (const char *path :
            { "/messages", "/contacts/1001", "/recents", "/voicemail", "/voicemail/725", "/settings" }) {
            d.go(path);
            // A fixed wait, as the sections have no single item in common that would tell when
            // they are ready.
            QTest::qWait(1500);
            // Slashes become hyphens to make a file name: "/contacts/1001" gives
            // "min-contacts-1001", to which shoot() adds "-light" or "-dark".
            d.shoot(QStringLiteral("min") + QString::fromLatin1(path).replace('/', '-'));
        }

        // The quick dial's own tooltips, after the top-bar button showed the shared one.
        d.window->resize(1200, 800);
        // Moves the mouse to the item's centre and leaves it there long enough for a tooltip to
        // appear. The item is used without a null check, so wait for it before calling this.
        const auto hover = [&](const char *name) {
            QQuickItem *item = d.find(QString::fromLatin1(name));
            QTest::mouseMove(
                d.window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
            QTest::qWait(700);
        };
        QVERIFY(d.waitFor("quickDialButton"));
        hover("quickDialButton");
        QVERIFY(d.click("quickDialButton"));
        QVERIFY(d.waitFor("pasteButton"));
        hover("pasteButton");
        // Saved directly and not through shoot(), so there is one picture, in the light theme that
        // the last shoot() left.
        d.saveShot(QStringLiteral("quickdial-tooltip"));
    }
};

// Supplies main() with the application object and runs the slots above. The .moc include after it
// is needed because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWorkspacePanes)
#include "test_workspace_panes.moc"
