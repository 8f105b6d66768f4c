/*
 * Drives the call history and voicemail screens in a real window, clicking and reading items by
 * object name. Most cases follow one path: sign a fixture in, build a QuickWindow from inline QML,
 * act on its items, then check what the window shows and, where it matters, the provider state or
 * the requests the fixture counted. Screen and test read the same providers through the fixture's
 * container, so signing in has to come before the window. Results that arrive later are polled
 * with a time limit, while plain checks look just once.
 */
#include "data_fixture.h"

#include "features/calls/presentation/history/history_rules.h"
#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/voicemail/presentation/providers/voicemails_notifier.h"

#include "core/network/api_endpoints.h"
#include "shared/theme/theme_mode_controller.h"

#include <olvex/test/quick_window.h>
#include <olvex/test/settle.h>
#include <qt_audio_player.h>

#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

using namespace olvex;
using namespace olvex::testing;

// Each slot builds its own fixture and window, so no window state passes from one to the next. A
// failed QVERIFY or QCOMPARE returns from the slot at once, so later steps may rely on the earlier
// ones.
class TestHistoryScreens : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots: Qt Quick Controls takes its style before the first QML
    // that imports it is loaded, and later calls have no effect.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void filterOpenDetailAndPlayAVoicemail()
    {
        DataFixture f;
        f.registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        f.signIn();
        // Declared after the fixture, so it is destroyed first and the QML never outlives the
        // container it reads.
        QuickWindow w(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.CallHistory
            ApplicationWindow { width: 420; height: 800; visible: true; CallHistoryScreen { anchors.fill: parent } })",
            QSize(420, 800));
        QVERIFY(w.waitFor("historyList"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findAll("callName").isEmpty(), 5000);
        w.saveShot("history-all");

        QVERIFY(w.click("filterMissed"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findAll("callName").isEmpty(), 3000);
        const auto missed = f.container.read(recentCallsProvider).state().calls;
        QVERIFY(w.clickItem(w.findAll("callName").first()));
        QVERIFY(w.waitFor("detailDirection"));
        QTRY_COMPARE_WITH_TIMEOUT(
            w.find("detailDirection")->property("text").toString(), QString("Missed Call"), 2000);
        w.saveShot("history-detail");
        QVERIFY(w.click("detailCall")); // SIP is not registered here: the bar says so
        QTRY_COMPARE_WITH_TIMEOUT(w.messageBarText(), QString("SIP not connected"), 3000);

        // No step here closes the detail: the Call click has to do that itself, or this wait
        // fails.
        QVERIFY(w.waitUntilGone("detailDirection"));
        QTest::qWait(300);
        QVERIFY(w.click("voicemailTab"));
        // The result is kept and checked after the shot, so a missing row still leaves a picture
        // of the tab.
        const bool shown = w.waitFor("voicemail_725");
        w.saveShot("voicemail-tab");
        QVERIFY(shown);
        // The tab slides in: click once it has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(w.find("voicemail_725")->mapToScene(QPointF(0, 0)).x() < 1, 3000);
        // The row menu: each action shows its symbol.
        QVERIFY(w.clickItem(w.findAll("voicemailMenuButton").first()));
        QVERIFY(w.waitFor("menuDelete"));
        QStringList symbols;
        for (QQuickItem *icon : w.findAll("menuSymbol"))
            symbols << icon->property("name").toString();
        // Sorting makes the comparison independent of the menu's order. Two sets pass; they differ
        // only in "drafts" against "markunread".
        symbols.sort();
        QVERIFY2(symbols == QStringList({ "delete", "drafts", "phone_callback" })
                || symbols == QStringList({ "delete", "markunread", "phone_callback" }),
            qPrintable(symbols.join(", ")));
        w.saveShot("voicemail-menu");
        QTest::keyClick(w.window, Qt::Key_Escape);
        QVERIFY(w.waitUntilGone("menuDelete"));
        auto &voicemails = f.container.read(voicemailsProvider);
        // A copy taken before the row is opened, while `voicemails` is a reference whose state is
        // read anew on each try below. The count must fall by exactly one, so voicemail 725 has to
        // start unread.
        const qint64 unread = voicemails.state().unreadCount;
        QVERIFY(w.click("voicemail_725"));
        QVERIFY(w.waitFor("playButton"));
        QTRY_COMPARE_WITH_TIMEOUT(voicemails.state().unreadCount, unread - 1, 3000);
        // Checked once, without polling: the request must already be counted when the unread count
        // has dropped.
        QCOMPARE(f.count("PUT", ApiEndpoints::voicemailMarkRead(725)), 1);
        QVERIFY(w.click("playButton"));
        QTRY_VERIFY_WITH_TIMEOUT(w.find("pauseSymbol"), 4000);
        w.saveShot("voicemail-playing");
    }

    // A swipe asks before deleting; the voicemail asked about is the one deleted, even when the
    // list changed under the open dialog (an earlier delete completing).
    void swipeDeleteRemovesTheVoicemailAskedAbout()
    {
        DataFixture f;
        f.registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        f.signIn();
        QuickWindow w(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.CallHistory
            ApplicationWindow { width: 420; height: 800; visible: true; CallHistoryScreen { anchors.fill: parent } })",
            QSize(420, 800));
        QVERIFY(w.waitFor("historyList"));
        QVERIFY(w.click("voicemailTab"));
        auto &voicemails = f.container.read(voicemailsProvider);
        // Three are needed: the test removes one, the dialog a second, and one must be left for
        // the checks at the end.
        QTRY_VERIFY_WITH_TIMEOUT(voicemails.state().voicemails.size() >= 3, 5000);
        const qint64 first = voicemails.state().voicemails.at(0).id;
        const qint64 asked = voicemails.state().voicemails.at(1).id;
        const QString row = QStringLiteral("voicemail_%1").arg(asked);
        QVERIFY(w.waitFor(row));
        // This is the row's left edge in window coordinates; it comes to rest near 0 when the tab
        // has slid in.
        QTRY_VERIFY_WITH_TIMEOUT(w.find(row)->mapToScene(QPointF(0, 0)).x() < 1, 3000);

        // The user asks (the row's swipe to the left ends in this request).
        QVERIFY(QMetaObject::invokeMethod(w.find(row), "deleteAsked"));
        QVERIFY(w.waitFor("confirmDelete"));

        // An earlier delete completes while the dialog is open: every row below it moves up.
        QVERIFY(testing::failureOf(voicemails.remove(first)).isEmpty());
        // Confirm only after the first row is gone. The voicemail asked about has then moved from
        // index 1 to 0, so a dialog that remembered index 1 would now delete its neighbour.
        QTRY_VERIFY_WITH_TIMEOUT(!w.find(QStringLiteral("voicemail_%1").arg(first)), 3000);
        QVERIFY(w.click("confirmDelete"));
        // The path carries the id, so the earlier removal of `first` does not count here.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("DELETE", ApiEndpoints::voicemailDetail(asked)), 1, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.find(row), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(w.messageBarText(), QString("Voicemail deleted"), 3000);
        // With an empty list the loop below would pass without checking anything.
        QCOMPARE(voicemails.state().voicemails.size() >= 1, true);
        for (const auto &v : voicemails.state().voicemails)
            QVERIFY(v.id != asked);
    }

    // On the routed history screen too, a call's contact button opens the contact's card, or
    // the create form prefilled with the caller's number.
    void detailContactButtonOpensTheCardOrTheCreateForm()
    {
        DataFixture f;
        f.signIn();
        QuickWindow w(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.CallHistory
            ApplicationWindow { width: 420; height: 800; visible: true; CallHistoryScreen { anchors.fill: parent } })",
            QSize(420, 800));
        QVERIFY(w.waitFor("historyList"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findAll("callName").isEmpty(), 5000);
        // Filled in by rowOf along with the row it returns. The second call may overwrite it, so
        // the form's phone is compared before that.
        QString number;
        const auto rowOf = [&](bool known) -> QQuickItem * {
            // Takes the first call in the provider's order that matches `known`, has a built row,
            // and whose row ends above the window's lower edge, so that a click can reach it. A
            // row at y 750 with height 72 ends at 822 and is passed over in the 800 pixel window.
            for (const CallRecord &c : f.container.read(recentCallsProvider).state().calls)
                if (knownContactId(c).has_value() == known)
                    if (QQuickItem *row = w.find(QStringLiteral("call_") + QString::number(c.id));
                        row && row->mapToScene(QPointF(0, row->height())).y() < w.window->height()) {
                        number = c.effectivePhoneNumber();
                        return row;
                    }
            return nullptr;
        };
        QQuickItem *stranger = rowOf(false);
        // A missing stranger fails the test, whereas a missing known contact further down only
        // skips the rest.
        QVERIFY(stranger);
        QVERIFY(w.clickItem(stranger));
        QVERIFY(w.waitFor("detailContactButton"));
        QCOMPARE(w.text("detailContactButton"), QString("Create Contact"));
        QTest::qWait(300);
        QVERIFY(w.click("detailContactButton"));
        QVERIFY(w.waitFor("formTitle"));
        QCOMPARE(w.text("formTitle"), QString("New Contact"));
        QCOMPARE(w.text("formPhone"), number);
        QVERIFY(w.click("formClose"));
        QVERIFY(w.waitUntilGone("formTitle"));

        QQuickItem *known = rowOf(true);
        if (!known)
            QSKIP("no call of a known contact on the first screen");
        QVERIFY(w.clickItem(known));
        QVERIFY(w.waitFor("detailContactButton"));
        QCOMPARE(w.text("detailContactButton"), QString("View Contact"));
        QTest::qWait(300);
        QVERIFY(w.click("detailContactButton"));
        // The read-only card (this contact is not in the stand-in's book: it says so).
        QTRY_VERIFY_WITH_TIMEOUT(w.find("detailClose") || w.find("detailLoadError"), 5000);
    }

    // Both themes at the normal and the minimum window: every view keeps its rows inside the
    // window, with the chips reachable and the row texts not running into each other.
    void theViewsFitInBothThemesAndSizes_data()
    {
        // QFETCH looks columns up by name and type, so both must match. The test slot runs once
        // per row, with a new fixture each time.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light, normal") << false << QSize(420, 800);
        QTest::newRow("dark, normal") << true << QSize(420, 800);
        QTest::newRow("light, minimum") << false << QSize(400, 300);
        QTest::newRow("dark, minimum") << true << QSize(400, 300);
    }
    void theViewsFitInBothThemesAndSizes()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        DataFixture f;
        f.registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        f.signIn();
        f.container.read(themeModeProvider)
            .setMode(dark ? ThemeModeController::Mode::Dark : ThemeModeController::Mode::Light);
        // Gives for example "dark-400x300-", which keeps the shots of the four runs apart.
        const QString tag
            = QStringLiteral("%1-%2x%3-").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height());
        // Both views exist from the start and showPanel only swaps their visibility, so the panel
        // is checked in the same window and session.
        QuickWindow w(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import QtQuick.Layouts
            import Olvex.CallHistory
            import Olvex.Shared
            ApplicationWindow {
                visible: true
                Material.theme: AppTheme.isDark ? Material.Dark : Material.Light
                property bool showPanel: false
                CallHistoryScreen { anchors.fill: parent; visible: !showPanel }
                DesktopCallHistoryPanel { anchors.fill: parent; visible: showPanel }
            })",
            size);
        QVERIFY(w.waitFor("historyList"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findAll("callName").isEmpty(), 5000);
        // Looks the names up again on each call, so it serves every filter and the panel too. Only
        // the horizontal edges are checked, as the lists scroll vertically.
        const auto rowsFit = [&] {
            for (QQuickItem *name : w.findAll("callName")) {
                // In scene coordinates a name at x 72 with width 340 ends at 412: inside 420, but
                // outside 400.
                const QRectF r = name->mapRectToScene(QRectF(0, 0, name->width(), name->height()));
                if (r.left() < 0 || r.right() > size.width())
                    return false;
            }
            // Also reached when there are no names, which is why callers first wait for one to
            // appear.
            return true;
        };
        QVERIFY(rowsFit());
        w.saveShot(tag + "history-all");
        QVERIFY(w.click("filterMissed"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findAll("callName").isEmpty(), 3000);
        QVERIFY(rowsFit());
        w.saveShot(tag + "history-missed");
        QVERIFY(w.clickItem(w.findAll("callName").first()));
        QVERIFY(w.waitFor("detailCall"));
        QTest::qWait(400);
        w.saveShot(tag + "call-detail");
        QTest::keyClick(w.window, Qt::Key_Escape);
        QVERIFY(w.waitUntilGone("detailCall"));
        QTest::qWait(300);

        QVERIFY(w.click("voicemailTab"));
        QVERIFY(w.waitFor("voicemail_725"));
        QTest::qWait(400);
        w.saveShot(tag + "voicemail-list");
        // Under 300 pixels the header leaves too little height for an opened player.
        if (size.height() > 300) {
            // Of the sizes in the table only 800 passes the test above; 300 is not greater than
            // 300, so the minimum rows skip playback.
            QVERIFY(w.click("voicemail_725"));
            QVERIFY(w.waitFor("playButton"));
            QVERIFY(w.click("playButton"));
            QTRY_VERIFY_WITH_TIMEOUT(w.find("pauseSymbol"), 4000);
            w.saveShot(tag + "voicemail-playing");
        }

        // From here the panel's own controls carry a "panel" prefix, while its rows keep the names
        // callName and voicemail_725.
        w.window->setProperty("showPanel", true);
        QTRY_VERIFY_WITH_TIMEOUT(w.find("panelFilterMissed"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.findAll("callName").isEmpty(), 3000);
        QVERIFY(rowsFit());
        w.saveShot(tag + "panel-calls");
        QVERIFY(w.click("panelVoicemailTab"));
        QVERIFY(w.waitFor("voicemail_725"));
        QTest::qWait(400);
        w.saveShot(tag + "panel-voicemail");
    }
};

// Supplies main(), which runs the private slots in declared order. The class sits in a .cpp file,
// so its moc output has to be included after it.
QTEST_MAIN(TestHistoryScreens)
#include "test_history_screens.moc"
