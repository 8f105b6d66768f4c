#include "auth_fixture.h"

#include "features/app_shell/router/app_router.h"
#include "shared/theme/theme_mode_controller.h"

#include <olvex/test/quick_window.h>
#include <olvex/webrtc/gst_webrtc_media.h>
#include <qt_audio_player.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

using namespace olvex;
using namespace olvex::testing;

namespace {

const QString dndPath = QStringLiteral("/api/v1/mobile/me/presence/dnd");
const QString passwordPath = QStringLiteral("/api/v1/mobile/me/profile/password");

// The routed application, signed in as the first demo user, in a window of its own.
struct SignedInScreens : QuickWindow {
    // Held by reference, so the fixture has to outlive the window. The tests declare the fixture
    // first, which makes it the last of the two to be destroyed.
    AuthFixture &fixture;
    explicit SignedInScreens(AuthFixture &f, QSize size = QSize(1000, 1500))
        : QuickWindow(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.AppShell
            ApplicationWindow {
                width: 1000; height: 1500; visible: true
                RoutedContent { anchors.fill: parent }
            })",
            size)
        , fixture(f)
    {
    }
    // Read from the fixture's container, so a test steers the same router that the routed content
    // follows.
    Router &router() { return *fixture.container->read(routerProvider).router(); }
    // False when the start never reaches the phone page or the named item does not appear, so the
    // caller's QVERIFY stops the test there.
    bool open(const QString &location, const QString &item)
    {
        // A signed-in start settles on /phone by itself. Waiting for that keeps the jump below
        // from competing with the start's own navigation.
        if (!QTest::qWaitFor([&] { return router().location() == QLatin1String("/phone"); }, 5000))
            return false;
        router().go(location);
        return waitFor(item);
    }
};

// A small green badge: its text green, its fill the same green at 15 %.
bool isGreenBadge(const QQuickItem *fill, const QQuickItem *text)
{
    // Both items must exist, as their properties are read straight away; callers wait for the page
    // first.
    const QColor ink = text->property("color").value<QColor>();
    const QColor paint = fill->property("color").value<QColor>();
    // rgb() leaves the opacity out, so the fill can match the opaque text colour while being
    // mostly transparent. The tolerance absorbs rounding of the alpha: 15 % stored in eight bits
    // is 38/255, about 0.149, which is 0.001 off and passes.
    return ink == QColor("#10B981") && paint.rgb() == ink.rgb() && qAbs(paint.alphaF() - 0.15) < 0.01;
}

} // namespace

class TestSettingsScreens : public QObject {
    Q_OBJECT
private slots:
    // The style has to be chosen before the first QML that imports Qt Quick Controls is loaded,
    // hence here and not in a test.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // One window serves the whole walk, so each step must leave the settings page in front for the
    // next one.
    void settingsPageActsOnTheServerAndOpensEveryPage()
    {
        AuthFixture f;
        f.storeSession();
        SignedInScreens s(f);
        QVERIFY(s.open("/settings", "dndSwitch"));
        QCOMPARE(s.text("accountName"), QString("Alex Morgan"));
        QCOMPARE(s.text("extensionBadge"), QString("Ext. 101"));
        // The name belongs to the text, and its parent item is the coloured fill.
        QVERIFY(isGreenBadge(s.find("extensionBadge")->parentItem(), s.find("extensionBadge")));
        QCOMPARE(s.text("ringtoneText"), QString("Default"));
        QTRY_VERIFY(s.find("reconnectButton")); // the telephone is not registered here
        s.saveShot("settings");

        // Do Not Disturb reaches the server; the switch follows the server's answer.
        QTRY_VERIFY(!s.property("dndSwitch", "checked").toBool());
        // The switch was seen off just above, so this one click must lead to exactly one POST and
        // then to the switch being on.
        QVERIFY(s.click("dndSwitch"));
        QTRY_COMPARE(f.server.requests("POST", dndPath).size(), 1);
        QTRY_VERIFY(s.property("dndSwitch", "checked").toBool());

        // The theme picker switches the whole application.
        QVERIFY(s.click("appearanceRow"));
        QVERIFY(s.waitFor("themeOptionDark"));
        QVERIFY(s.click("themeOptionDark"));
        QTRY_COMPARE(f.container->read(themeModeProvider).mode(), ThemeModeController::Mode::Dark);
        QTRY_COMPARE(s.text("themeName"), QString("Dark"));
        // The picker has to be closed before the picture is taken and before the rows beneath it
        // are clicked.
        QVERIFY(s.waitUntilGone("themeOptionDark"));
        s.saveShot("settings-dark");

        // Each page opens, and back returns here.
        const QList<std::pair<QString, QString>> pages { { "audioDevicesRow", "microphoneSelector" },
            { "sessionsRow", "sessionTile" }, { "accountCard", "profileName" } };
        // Each pair is the row to click and an item found on the page it opens; audioDevicesRow,
        // for one, must bring up microphoneSelector.
        for (const auto &[row, item] : pages) {
            QVERIFY2(s.click(row), qPrintable(row));
            QVERIFY2(s.waitFor(item), qPrintable(item));
            s.saveShot(item);
            QVERIFY(s.click("pageBackButton"));
            // Waiting for the old item to go and for dndSwitch to return makes sure the next row
            // is clicked on the settings page, not during the change of pages.
            QVERIFY(s.waitUntilGone(item));
            QVERIFY(s.waitFor("dndSwitch"));
        }
        QVERIFY(s.click("termsRow"));
        QTRY_VERIFY(s.find("legalSectionTitle"));
        const auto sections = s.findAll("legalSectionTitle");
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.first()->property("text").toString(), QString("1. Scope"));
        s.saveShot("legal");
        QVERIFY(s.click("pageBackButton"));
        QVERIFY(s.waitFor("dndSwitch"));
    }

    // Each legal page shows its own document, not the other one's.
    void eachLegalPageShowsItsOwnDocument_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("firstContent");
        QTest::newRow("terms")
            << "termsRow" << QStringList { "1. Scope", "2. Your account" }
            << "These terms apply to the Olvex desktop phone and the hosted service behind it.";
        QTest::newRow("privacy")
            << "privacyRow" << QStringList { "1. What we keep", "2. Who sees it", "3. How long" }
            << "Your profile, your company's contacts, call records, voicemail and messages of your lines.";
    }
    void eachLegalPageShowsItsOwnDocument()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, titles);
        QFETCH(QString, firstContent);
        AuthFixture f;
        f.storeSession();
        SignedInScreens s(f);
        QVERIFY(s.open("/settings", row));
        QVERIFY(s.click(row));
        QTRY_VERIFY(s.find("legalSectionTitle"));
        QStringList shown;
        // The titles are gathered in the order findAll gives them and compared as a whole list, so
        // a missing, extra or reordered section fails.
        for (QQuickItem *title : s.findAll("legalSectionTitle"))
            shown.append(title->property("text").toString());
        QCOMPARE(shown, titles);
        // The first paragraph is compared as well, so the right titles above the other document's
        // text would not pass.
        QCOMPARE(s.findAll("legalSectionContent").first()->property("text").toString(), firstContent);
    }

    // The session the user works in was active just now; another device shows when it was last.
    void theCurrentSessionIsActiveNow()
    {
        AuthFixture f;
        f.storeSession();
        SignedInScreens s(f);
        QVERIFY(s.open("/settings/sessions", "sessionTile"));
        // The list fills after the page opens, so all three lines are awaited before their texts
        // are read.
        QTRY_COMPARE(s.findAll("sessionActivity").size(), 3);
        QStringList activity;
        for (QQuickItem *line : s.findAll("sessionActivity"))
            activity.append(line->property("text").toString());
        // The third entry shows a creation date where the others show their last activity.
        QCOMPARE(activity, (QStringList { "Last active: Just now", "Last active: Jun 2", "Created: Jan 9" }));
        QCOMPARE(s.findAll("currentBadge").size(), 1);
        // Here the named badge is the fill itself and its text has a name of its own, unlike the
        // extension badge, where the fill is the text's parent.
        QVERIFY(isGreenBadge(s.find("currentBadge"), s.find("currentBadgeText")));
    }

    void profilePhotoGoesThroughThePictureLoader_data()
    {
        QTest::addColumn<QString>("avatarUrl");
        QTest::addColumn<bool>("photoShown");
        QTest::newRow("the service's own storage") << "/storage/avatars/alex.png" << true;
        QTest::newRow("plain http off the machine") << "http://pictures.example/alex.png" << false;
    }
    void profilePhotoGoesThroughThePictureLoader()
    {
        QFETCH(QString, avatarUrl);
        QFETCH(bool, photoShown);
        AuthFixture f;
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        // The handler keeps its own copy of the image bytes. The route exists for both rows, but
        // only the first row's address is a path on this server.
        f.server.route(
            "GET", "/storage/avatars/alex.png", [png](standin::Standin &, const standin::Request &) {
                return standin::Reply::bytes(png, "image/png");
            });
        // Changed before the window exists, so the profile the application loads already carries
        // the address.
        f.server.demo().user(1)->profile.insert("avatar_url", avatarUrl);
        f.storeSession();
        SignedInScreens s(f);
        QVERIFY(s.open("/settings/profile", "avatarButton"));
        // A photo that should appear can be polled for. One that should not has no event to wait
        // for, so the page gets 300 ms in which it could wrongly show up.
        if (photoShown)
            QTRY_VERIFY(s.property("avatarPhoto", "visible").toBool());
        else
            QTest::qWait(300);
        // Exactly one of the two is visible: the photo, or the initials in its place.
        QCOMPARE(s.property("avatarPhoto", "visible").toBool(), photoShown);
        QCOMPARE(s.property("avatarInitials", "visible").toBool(), !photoShown);
        s.saveShot(photoShown ? QStringLiteral("profile-photo") : QStringLiteral("profile-initials"));
    }

    // A saved profile leaves the page and its message in place; an uploaded photo makes a new
    // signed-in user, and the application re-enters on the phone page with its message.
    void profileSaveStaysAndPhotoUploadReentersOnThePhone()
    {
        AuthFixture f;
        // Shared with the registry, so the test can still set the picker's answers after the
        // application has started.
        auto picker = std::make_shared<AnsweringFilePicker>();
        f.registry.registerPlugin<platform::FilePicker>(picker);
        f.storeSession();
        SignedInScreens s(f);
        QVERIFY(s.open("/settings/profile", "editButton"));

        QVERIFY(s.click("editButton"));
        QVERIFY(s.waitFor("firstNameField"));
        QVERIFY(s.type("firstNameField", "ne"));
        // The field's text is read back instead of assumed, so the test does not depend on whether
        // typing replaces "Alex" or adds to it. The next check only makes sure that it changed.
        const QString typed = s.text("firstNameField");
        QVERIFY(typed != QString("Alex"));
        QVERIFY(s.click("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.messageBarText(), QString("Profile updated successfully"), 5000);
        QCOMPARE(f.server.demo().user(1)->profile.value("first_name").toString(), typed);
        QCOMPARE(s.router().location(), QString("/settings/profile"));
        // The server holds the new name by now, while the signed-in user still has the old one.
        // That unchanged user is why the save leaves the page where it is.
        QCOMPARE(f.container->read(authControllerProvider).state().user->firstName.value_or(QString()),
            QString("Alex"));

        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        // One answer holding one file, set before the click that opens the picker.
        picker->answers = { { platform::PickedFile { QStringLiteral("me.png"), png, png.size() } } };
        QVERIFY(s.click("avatarButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.router().location(), QString("/phone"), 5000);
        // Checked after the move to /phone, so the message must be visible on the page the
        // application re-entered on.
        QTRY_COMPARE(s.messageBarText(), QString("Profile photo updated"));
        QVERIFY(f.container->read(authControllerProvider).state().user->avatarUrl);
    }

    // An upload answer that holds no readable user record: no "Profile photo updated", no move
    // to the phone page; an unreadable record is told as a failed upload.
    void aPhotoAnswerWithoutAReadableUserKeepsThePage_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // The beginning of the message expected in the bar; empty means that only the absence of
        // the success message is checked.
        QTest::addColumn<QString>("told");
        QTest::newRow("no data") << QByteArray(R"({"message": "Avatar updated"})") << QString();
        QTest::newRow("data is no object")
            << QByteArray(R"({"message": "Avatar updated", "data": true})") << QString();
        // This data is an object but has no id, so reading it as a user fails, and that error is
        // what the message must name.
        QTest::newRow("data is no user") << QByteArray(
            R"({"message": "Avatar updated", "data": {"avatar_url": "/storage/avatars/1-1.img"}})")
                                         << QString("Failed to upload photo: 'id' is required");
    }
    void aPhotoAnswerWithoutAReadableUserKeepsThePage()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, told);
        AuthFixture f;
        auto picker = std::make_shared<AnsweringFilePicker>();
        f.registry.registerPlugin<platform::FilePicker>(picker);
        // Takes the place of the avatar upload's answer; the bytes are parsed here and sent back
        // as a JSON object.
        f.server.userRoute("POST", "/api/v1/mobile/me/profile/avatar",
            [answer](standin::Standin &, const standin::Request &, standin::DemoUser &) {
                return standin::Reply::json(QJsonDocument::fromJson(answer).object());
            });
        f.storeSession();
        SignedInScreens s(f);
        QVERIFY(s.open("/settings/profile", "avatarButton"));
        // A copy, not a reference, so the comparison at the end is against the user as it was
        // before the upload.
        const User before = *f.container->read(authControllerProvider).state().user;
        QByteArray png;
        QBuffer buffer(&png);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        picker->answers = { { platform::PickedFile { QStringLiteral("me.png"), png, png.size() } } };
        QVERIFY(s.click("avatarButton"));
        // Without this wait the checks below could pass simply because the upload had not been
        // sent yet.
        QTRY_COMPARE_WITH_TIMEOUT(
            f.server.requests("POST", "/api/v1/mobile/me/profile/avatar").size(), 1, 5000);
        if (told.isEmpty()) {
            // Time for a wrong success message or a move to the phone page to happen before their
            // absence is checked.
            QTest::qWait(1000);
            QVERIFY(!s.messageBarText().contains("Profile photo updated"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(s.messageBarText().startsWith(told), 5000);
        }
        QCOMPARE(s.router().location(), QString("/settings/profile"));
        QCOMPARE(*f.container->read(authControllerProvider).state().user, before);
        QVERIFY(s.find("avatarButton"));
    }

    // Both device checks outlive their page: left and opened again, they still run.
    void deviceTestsKeepRunningWhileThePageIsLeft()
    {
        AuthFixture f;
        // Registered before the window is built, so the audio page finds a working microphone and
        // speaker implementation when it opens.
        f.registry.registerPlugin<platform::WebRtcMedia>(
            webrtc::createGstWebRtcMedia({ .loopbackOnly = true }));
        f.registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        f.storeSession();
        SignedInScreens s(f);
        QVERIFY(s.open("/settings/audio", "micTestButton"));
        // The buttons are not necessarily enabled as soon as they exist, and a click on a disabled
        // one would start nothing.
        QTRY_VERIFY_WITH_TIMEOUT(
            s.find("micTestButton")->isEnabled() && s.find("speakerTestButton")->isEnabled(), 5000);
        QVERIFY(s.click("micTestButton"));
        QVERIFY(s.click("speakerTestButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("micTestButton"), QString("Stop"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("speakerTestButton"), QString("Stop"), 5000);
        s.router().go("/settings");
        // The page must really be gone; otherwise the labels read later could come from the old
        // page and prove nothing.
        QVERIFY(s.waitUntilGone("micTestButton"));
        QTest::qWait(500);
        s.router().go("/settings/audio");
        QVERIFY(s.waitFor("micTestButton"));
        // Compared at once, without polling: the reopened page has to show the running tests from
        // the start.
        QCOMPARE(s.text("micTestButton"), QString("Stop"));
        QCOMPARE(s.text("speakerTestButton"), QString("Stop"));
        // The same buttons now stop the tests, and the microphone's label must return to "Test".
        QVERIFY(s.click("micTestButton"));
        QVERIFY(s.click("speakerTestButton"));
        QTRY_COMPARE(s.text("micTestButton"), QString("Test"));
    }

    void passwordChangeSendsOneRequestAndForgetsTheFields()
    {
        AuthFixture f;
        f.storeSession();
        // Holds the answer back for 400 ms, so the first request is still under way when the
        // second click arrives. No status is set, only the delay.
        f.server.injectFault(
            { .method = "PUT", .path = passwordPath, .status = {}, .delay = std::chrono::milliseconds(400) });
        SignedInScreens s(f);
        QVERIFY(s.open("/settings", "changePasswordRow"));
        QVERIFY(s.click("changePasswordRow"));
        QVERIFY(s.waitFor("currentPasswordField"));
        QVERIFY(s.type("currentPasswordField", alexPassword));
        QVERIFY(s.type("newPasswordField", "harbor-demo-9"));
        QVERIFY(s.type("confirmPasswordField", "harbor-demo-9"));
        s.saveShot("password-dialog");
        QVERIFY(s.click("updatePasswordButton"));
        QVERIFY(s.click("updatePasswordButton")); // a double click
        QTRY_COMPARE_WITH_TIMEOUT(s.messageBarText(), QString("Password updated successfully"), 5000);
        // Counted after the success message, when a second request from the double click would
        // have had time to show.
        QCOMPARE(f.server.requests("PUT", passwordPath).size(), 1);
        QVERIFY(s.waitUntilGone("currentPasswordField"));
        QVERIFY(s.click("changePasswordRow"));
        QVERIFY(s.waitFor("currentPasswordField"));
        // The dialog is opened a second time to see that the old password was not kept. A null
        // QString equals an empty one, so an empty field passes.
        QCOMPARE(s.text("currentPasswordField"), QString());
    }
};

// Runs with a GUI application object, which the Qt Quick windows of these tests need.
QTEST_MAIN(TestSettingsScreens)
#include "test_settings_screens.moc"
