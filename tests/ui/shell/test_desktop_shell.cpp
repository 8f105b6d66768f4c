#include "shell_fixture.h"

#include "features/app_shell/router/app_router.h"
#include "shared/layout/compact_view_notifier.h"
#include "shared/theme/theme_mode_controller.h"

#include <settings_preferences.h>

#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

// The workspace panes use these.

using namespace olvex;
using namespace olvex::testing;

namespace {

const QString telephonyConfig = QStringLiteral("/api/v1/mobile/telephony/config");

} // namespace

class TestDesktopShell : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        OLVEX_START_CALL_PEERS(m_peers);
    }

    void signInLandsOnTheDialCardWhichCallsOut()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        QVERIFY(d.waitFor("dialerCard"));
        QCOMPARE(d.text("topBarTitle"), QString("Harbor Dental"));
        QVERIFY(d.find("panelCallsTab"));
        QVERIFY(d.find("railItem_Phone"));

        // Until registered the banner explains and the call button cannot be pressed.
        QCOMPARE(bool(d.find("dialerStatusBanner")), !d.find("callButton")->isEnabled());
        QVERIFY(d.registered());
        QTRY_VERIFY(!d.find("dialerStatusBanner"));

        d.dial(test::KamailioServer::dialableUser().name);
        QCOMPARE(d.text("dialerNumber"), QString("(212) 555-0147"));
        QVERIFY(d.click("backspaceButton"));
        QCOMPARE(d.text("dialerNumber"), QString("(212) 555-014"));
        d.dial("7");

        // The far end with that number answers; the user hangs up on the call page.
        Phone far(test::KamailioServer::dialableUser().name, 440, { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } });
        far.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::dialableUser().password, test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(far.service->status() == SipConnectionStatus::Registered, 10000);
        QVERIFY(d.click("callButton"));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/call"), 5000);
        QVERIFY(!d.find("dialerCard"));
        QTRY_VERIFY_WITH_TIMEOUT(!far.incoming.isEmpty(), 10000);
        far.service->answer(far.incoming.last().id);
        QTRY_VERIFY_WITH_TIMEOUT(f.sip().state().currentSession
                && f.sip().state().currentSession->status == CallStatus::Active, 10000);
        QVERIFY(d.waitFor("hangupButton"));
        QVERIFY(d.click("hangupButton"));
        QTRY_VERIFY_WITH_TIMEOUT(far.lastIs(CallStatus::Ended), 10000);

        // Back on "/phone" by itself, in a new shell with an empty dial card.
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 10000);
        QVERIFY(d.waitFor("dialerCard"));
        QCOMPARE(d.text("dialerNumber"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests("GET", telephonyConfig).size(), 2, 5000);
    }

    // The routed phone page on its own: keys from the keyboard, the banner and the disabled
    // call button until registered, and Enter handing the number to the call start.
    void phonePageTakesTheKeyboard()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        QuickWindow page(phonePage(), QSize(1200, 800));
        QVERIFY(page.waitFor("phoneNumber"));
        QVERIFY(page.find("phoneStatusBanner"));
        QVERIFY(!page.find("callButton")->isEnabled());
        QCOMPARE(page.find("phoneNumber")->property("placeholderText").toString(), QString("Enter number"));

        for (const char c : QByteArray("2125551234"))
            QTest::keyClick(page.window, c);
        QCOMPARE(page.text("phoneNumber"), QString("(212) 555-1234"));
        page.key(Qt::Key_Backspace);
        QCOMPARE(page.text("phoneNumber"), QString("(212) 555-123"));
        QTest::keyClick(page.window, 'x');
        QCOMPARE(page.text("phoneNumber"), QString("(212) 555-123"));
        page.key(Qt::Key_Return);
        QTRY_COMPARE(page.messageBarText(), QString("SIP not connected"));

        // Registered: the banner goes and the call button can be pressed.
        auto start = f.sip().initialize();
        QTRY_VERIFY_WITH_TIMEOUT(page.find("callButton")->isEnabled(), 15000);
        QTRY_VERIFY(!page.find("phoneStatusBanner"));
    }

    void emptyNumberAndSignOutFromTheUserMenu()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.registered());
        QVERIFY(d.click("callButton"));
        QTRY_COMPARE(d.messageBarText(), QString("Please enter a number"));
        QCOMPARE(d.router().location(), QString("/phone"));

        // Control+K puts the keyboard into the search field.
        QVERIFY(!d.find("desktopSearchField")->hasActiveFocus());
        d.key(Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(d.find("desktopSearchField")->hasActiveFocus());

        QVERIFY(d.click("userMenuButton"));
        QVERIFY(d.waitFor("userMenuSignOut"));
        QCOMPARE(d.text("userMenuName"), QString("Alex Morgan"));
        QCOMPARE(d.text("userMenuExtension"), QString("Ext: 101"));
        QVERIFY(d.click("userMenuSignOut"));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/login"), 5000);
        QVERIFY(d.waitFor("emailField"));
    }

    void railGoesToSectionRootsAndInboundCallRingsFromContacts()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.registered());

        d.router().go("/messages/timeline/42");
        QVERIFY(d.waitFor("workspaceRoutedChild"));
        QVERIFY(d.click("railItem_Messages"));
        QTRY_COMPARE(d.router().location(), QString("/messages"));
        QVERIFY(d.waitFor("emptyStateTitle"));
        QCOMPARE(d.text("emptyStateTitle"), QString("Select a conversation"));

        QVERIFY(d.click("railItem_Contacts"));
        QTRY_COMPARE(d.router().location(), QString("/contacts"));
        QTRY_COMPARE(d.text("emptyStateTitle"), QString("Select a contact"));

        Phone bob(QStringLiteral("bob"), 440, { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } });
        bob.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::user("bob").password, test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(bob.service->status() == SipConnectionStatus::Registered, 10000);
        auto call = bob.service->makeCall(QStringLiteral("alice"), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/incoming-call"), 10000);
        f.sip().hangup(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(bob.lastIs(CallStatus::Ended), 10000);
    }

    void quickDialFromTheTopBar()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.registered());
        d.router().go("/contacts");
        QVERIFY(d.click("quickDialButton"));
        QVERIFY(d.waitFor("quickDialContent"));
        QVERIFY(d.click("callButton"));
        QTRY_COMPARE(d.messageBarText(), QString("Please enter a number"));
        QVERIFY(d.find("quickDialContent")); // kept open with its number
        d.dial("2125551234");
        QCOMPARE(d.text("quickDialNumber"), QString("(212) 555-1234"));
        QVERIFY(d.click("callButton"));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/call"), 5000);
        QVERIFY(!d.find("quickDialContent"));
    }

    // From the minimum window up the frame shows everything it keeps inside the window, side
    // by side and never overlapping; a narrow workspace shows one pane at a time.
    void everyWindowSizeKeepsTheFrameUsable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("bothPanes");
        QTest::newRow("minimum window") << QSize(400, 300) << false << false;
        QTest::newRow("800 by 600") << QSize(800, 600) << true << true;
        QTest::newRow("1200 by 800") << QSize(1200, 800) << true << true;
    }
    void everyWindowSizeKeepsTheFrameUsable()
    {
        QFETCH(QSize, size);
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f, size);
        QVERIFY(d.waitFor("dialerCard"));
        const QRectF window(QPointF(0, 0), QSizeF(size));
        const auto rect = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
        QList<QRectF> bar;
        for (const char *name : { "topBarTitle", "desktopSearchField", "quickDialButton", "compactToggle", "userMenuButton" }) {
            if (QQuickItem *item = d.find(QString::fromLatin1(name)))
                bar << rect(item);
        }
        for (qsizetype i = 0; i < bar.size(); ++i) {
            QVERIFY2(window.contains(bar[i]), qPrintable(QString::number(i)));
            for (qsizetype j = i + 1; j < bar.size(); ++j)
                QVERIFY2(!bar[i].intersects(bar[j]), qPrintable(QString("%1 and %2").arg(i).arg(j)));
        }
        QTEST(bool(d.find("desktopSearchField")), "search");
        // The dial card scrolls in a low window, but always fits across.
        const QRectF card = rect(d.find("dialerCard"));
        QVERIFY(card.left() >= 0 && card.right() <= size.width() && card.top() < size.height());
        QVERIFY(card.width() >= 200);
        QTEST(bool(d.find("workspaceListPane")), "bothPanes");

        // A section's list fills a narrow workspace; an item picked from it takes its place.
        d.router().go("/contacts");
        QVERIFY(d.waitFor("workspaceListPane"));
        QCOMPARE(bool(d.find("workspaceDetail")), bool(QTest::currentDataTag() != QByteArray("minimum window")));

        // The quick dial stays inside the window, scrolling when the window is too low for it.
        QVERIFY(d.click("quickDialButton"));
        QVERIFY(d.waitFor("quickDialContent"));
        QQuickItem *popup = d.find("quickDialContent");
        while (popup->parentItem() && qstrcmp(popup->parentItem()->metaObject()->className(), "QQuickOverlay") != 0)
            popup = popup->parentItem();
        QVERIFY(window.contains(rect(popup)));
        QVERIFY(window.contains(rect(d.find("quickDialClose"))));
    }

    // Pictures of every screen of the shell for a person to look at; only with
    // OLVEX_SCREENSHOT_DIR set (and a real renderer, see the platform notes).
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light-1200") << false << QSize(1200, 800);
        QTest::newRow("dark-1200") << true << QSize(1200, 800);
        QTest::newRow("light-400") << false << QSize(400, 300);
        QTest::newRow("dark-400") << true << QSize(400, 300);
    }
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("OLVEX_SCREENSHOT_DIR"))
            QSKIP("OLVEX_SCREENSHOT_DIR is not set");
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        f.container->read(themeModeProvider).setMode(dark ? ThemeModeController::Mode::Dark : ThemeModeController::Mode::Light);
        Desktop d(f, size);
        QVERIFY(d.waitFor("dialerCard"));
        d.saveShot(tag + "-phone-not-registered");
        QVERIFY(d.registered());
        QTest::qWait(300);
        d.saveShot(tag + "-phone");
        for (const char *section : { "/recents", "/messages", "/contacts", "/voicemail", "/settings" }) {
            d.router().go(QString::fromLatin1(section));
            QTest::qWait(300);
            d.saveShot(tag + "-" + QString::fromLatin1(section + 1));
        }
        QVERIFY(d.click("quickDialButton"));
        QVERIFY(d.waitFor("quickDialContent"));
        QTest::qWait(300);
        d.saveShot(tag + "-quick-dial");
        QVERIFY(d.click("quickDialClose"));
        QVERIFY(d.waitUntilGone("quickDialContent"));
        QVERIFY(d.click("userMenuButton"));
        QVERIFY(d.waitFor("userMenuSignOut"));
        QTest::qWait(300);
        d.saveShot(tag + "-user-menu");
        QTest::mouseClick(d.window, Qt::LeftButton, {}, QPoint(4, size.height() - 4)); // outside the menu
        QVERIFY(d.waitUntilGone("userMenuSignOut"));
        f.container->read(compactViewProvider).toggle();
        QVERIFY(d.waitFor("compactDialer"));
        d.saveShot(tag + "-compact");
        f.container->read(compactViewProvider).setCompact(false);
        QuickWindow page(phonePage(), size);
        QVERIFY(page.waitFor("phoneNumber"));
        QTest::qWait(300);
        page.saveShot(tag + "-phone-page");
    }

    void compactViewIsKeptAcrossARestart()
    {
        // The real preferences file, read again by a fresh store as after a restart.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        const auto stored = [&] { return plugins::SettingsPreferences(file).value(CompactViewNotifier::preferenceKey); };
        {
            SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
            f.registry.registerPlugin<platform::Preferences>(std::make_shared<plugins::SettingsPreferences>(file));
            Desktop d(f);
            QVERIFY(d.waitFor("compactToggle"));
            QVERIFY(d.click("compactToggle"));
            QVERIFY(d.waitFor("compactDialer"));
            QVERIFY(!d.find("dialerCard"));
            QCOMPARE(stored(), QVariant(true));
            QVERIFY(d.registered());
            d.dial("555*1");
            QCOMPARE(d.text("compactNumber"), QString("555*1"));
        }
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        f.registry.registerPlugin<platform::Preferences>(std::make_shared<plugins::SettingsPreferences>(file));
        Desktop d(f, QSize(400, 300));
        QVERIFY(d.waitFor("compactDialer"));
        QVERIFY(d.click("expandButton"));
        QVERIFY(d.waitFor("dialerCard"));
        QCOMPARE(stored(), QVariant(false));
    }
};

QTEST_MAIN(TestDesktopShell)
#include "test_desktop_shell.moc"
