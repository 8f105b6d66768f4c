#include "auth_fixture.h"
#include "phone.h"

#include "features/app_shell/router/app_router.h"
#include "features/sip/presentation/sip_controller.h"
#include "shared/layout/compact_view_notifier.h"
#include "shared/theme/theme_mode_controller.h"

#include "olvex/test/kamailio_server.h"
#include <coturn_server.h>
#include <olvex/test/quick_window.h>
#include <olvex/webrtc/gst_webrtc_media.h>
#include <qt_audio_player.h>
#include <settings_preferences.h>
#include <telephony_data.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

// The workspace panes use these.

using namespace olvex;
using namespace olvex::testing;

namespace {

const QString telephonyConfig = QStringLiteral("/api/v1/mobile/telephony/config");

// Alex (Kamailio's "alice") signed in, with the real engine and media on the test's Kamailio.
struct ShellFixture : AuthFixture {
    explicit ShellFixture(const test::KamailioServer &kamailio, const QString &stunUrl)
    {
        registry.registerPlugin<platform::WebRtcMedia>(
            webrtc::createGstWebRtcMedia({ .loopbackOnly = true, .testToneHz = 660, .playoutToDevice = false }));
        registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        auto &telephony = server.data<standin::TelephonyData>();
        telephony.webSocketUrl = kamailio.webSocketUrl().toString();
        telephony.iceUrls = { stunUrl };
        storeSession();
    }
    ~ShellFixture()
    {
        auto stop = container->read(sipControllerProvider).disconnect();
        QTest::qWait(50);
    }
    SipController &sip() { return container->read(sipControllerProvider); }
};

// The routed application in a window of its own.
struct Desktop : QuickWindow {
    ShellFixture &fixture;
    explicit Desktop(ShellFixture &f, QSize size = QSize(1200, 800))
        : QuickWindow(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.AppShell
            ApplicationWindow {
                visible: true
                RoutedContent { anchors.fill: parent }
            })", size)
        , fixture(f)
    {
    }
    Router &router() { return *fixture.container->read(routerProvider).router(); }
    bool registered() const
    {
        return QTest::qWaitFor([&] { return find("callButton") && find("callButton")->isEnabled(); }, 15000);
    }
    void dial(const QString &digits)
    {
        for (const QChar c : digits)
            clickItem(find(QStringLiteral("dialpadKey_") + c));
    }
};

} // namespace

class TestDesktopShell : public QObject {
    Q_OBJECT

    test::KamailioServer m_kamailio;
    test::CoturnServer m_turn;

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("No sound server: run under scripts/test (a private PulseAudio with a null sink)");
        QVERIFY2(m_kamailio.start(), qPrintable(m_kamailio.errorString()));
        QString error;
        QVERIFY2(m_turn.start(&error), qPrintable(error));
    }

    void signInLandsOnTheDialCardWhichCallsOut()
    {
        ShellFixture f(m_kamailio, m_turn.stunUrl());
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

        d.dial("5551234567");
        QCOMPARE(d.text("dialerNumber"), QString("(555) 123-4567"));
        QVERIFY(d.click("backspaceButton"));
        QCOMPARE(d.text("dialerNumber"), QString("(555) 123-456"));
        d.dial("7");

        // The far end with that number answers; the user hangs up on the call page.
        Phone far(test::KamailioServer::dialableUser().name, 440, { IceServerEntry { { m_turn.stunUrl() }, std::nullopt, std::nullopt } });
        far.registerWith(m_kamailio.webSocketUrl(), test::KamailioServer::dialableUser().password, test::KamailioServer::domain);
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
        ShellFixture f(m_kamailio, m_turn.stunUrl());
        QuickWindow page(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.Phone
            ApplicationWindow { visible: true; PhoneScreen { anchors.fill: parent } })",
            QSize(1200, 800));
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
        ShellFixture f(m_kamailio, m_turn.stunUrl());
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
        ShellFixture f(m_kamailio, m_turn.stunUrl());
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

        Phone bob(QStringLiteral("bob"), 440, { IceServerEntry { { m_turn.stunUrl() }, std::nullopt, std::nullopt } });
        bob.registerWith(m_kamailio.webSocketUrl(), test::KamailioServer::user("bob").password, test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(bob.service->status() == SipConnectionStatus::Registered, 10000);
        auto call = bob.service->makeCall(QStringLiteral("alice"), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/incoming-call"), 10000);
        f.sip().hangup(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(bob.lastIs(CallStatus::Ended), 10000);
    }

    void quickDialFromTheTopBar()
    {
        ShellFixture f(m_kamailio, m_turn.stunUrl());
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
        ShellFixture f(m_kamailio, m_turn.stunUrl());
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
        d.clickItem(d.find("topBarTitle")); // outside the menu
        QVERIFY(d.waitUntilGone("userMenuSignOut"));
        f.container->read(compactViewProvider).toggle();
        QVERIFY(d.waitFor("compactDialer"));
        d.saveShot(tag + "-compact");
        f.container->read(compactViewProvider).setCompact(false);
        QuickWindow page(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.Phone
            ApplicationWindow { visible: true; PhoneScreen { anchors.fill: parent } })", size);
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
            ShellFixture f(m_kamailio, m_turn.stunUrl());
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
        ShellFixture f(m_kamailio, m_turn.stunUrl());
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
