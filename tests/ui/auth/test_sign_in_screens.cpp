#include "auth_fixture.h"

#include "core/routing/navigator_key.h"
#include "features/app_shell/router/app_router.h"
#include "features/auth/presentation/password_reset_controller.h"

#include <olvex/test/catch_all_proxy.h>
#include <olvex/test/quick_window.h>
#include <olvex/test/throw_away_ca.h>
#include <olvex/test/tls_terminator.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

using namespace olvex;
using namespace olvex::standin;
using namespace olvex::testing;

namespace {

const QString loginPath = QStringLiteral("/api/v1/mobile/auth/login");

// The routed application in a window of its own, over the fixture's stand-in.
struct Screens : QuickWindow {
    // Only a reference: the fixture has to be made before the window and outlive it, as the order
    // of declaration in each test ensures.
    AuthFixture &fixture;

    explicit Screens(AuthFixture &f)
        : QuickWindow(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.AppShell
            ApplicationWindow {
                width: 900; height: 900; visible: true
                RoutedContent { anchors.fill: parent }
            })")
        , fixture(f)
    {
    }

    // Looked up in the container at each call, so a test asks the application's own router and not
    // one made for the window.
    Router &router() { return *fixture.container->read(routerProvider).router(); }
    QString errorOf(const QString &field) { return find(field)->property("errorText").toString(); }
    QString errorBarText() { return messageBarText(); }
    // Progress shows as the theme's spinner: its arc over the primary-container track.
    bool isThemedSpinner(const char *name)
    {
        // A missing spinner gives false and not a crash, so the check also proves that the item
        // exists.
        QQuickItem *spinner = find(QString::fromLatin1(name));
        return spinner && spinner->property("trackColor").value<QColor>() == lightPrimaryContainer;
    }
    // Compared exactly, so a change of this colour in the light theme has to be made here too.
    static inline const QColor lightPrimaryContainer { 0xE6, 0xF0, 0xFF };
};

} // namespace

class TestSignInScreens : public QObject {
    Q_OBJECT
private slots:
    // The style has to be chosen before the first window loads Qt Quick Controls, so it is done
    // once ahead of all tests.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void splashWhileTheStoredSessionIsChecked()
    {
        AuthFixture f;
        f.storeSession();
        // The delay keeps the session check unanswered while the splash is examined. With no
        // status given the request is only held up, and the test goes on to expect that it
        // succeeds.
        f.server.injectFault({ .method = "GET",
            .path = "/api/v1/mobile/auth/me",
            .status = {},
            .delay = std::chrono::milliseconds(400) });
        Screens s(f);
        QVERIFY(s.isThemedSpinner("splashSpinner"));
        s.saveShot("splash");
        QTRY_COMPARE_WITH_TIMEOUT(s.router().location(), QString("/phone"), 5000);
        QVERIFY(s.waitFor("dialerCard")); // the desktop frame's phone section
        // What follows the splash shows at once, without a page transition.
        QCOMPARE(s.find("routePage")->opacity(), 1.0);
        QCOMPARE(s.find("routePage")->scale(), 1.0);
    }

    // Follows one session from the form through the shell to sign-out. The steps build on each
    // other: the later ones need the signed-in state that the first part reaches.
    void signInThroughTheFormLandsOnThePhonePage()
    {
        AuthFixture f;
        // Holds the answer back for 400 ms, the time in which the busy form has to be checked.
        f.server.injectFault(
            { .method = "POST", .path = loginPath, .status = {}, .delay = std::chrono::milliseconds(400) });
        // The key knows no router until the window has loaded, and afterwards it has to give the
        // very router that the container holds.
        QVERIFY(!rootNavigatorKey().currentRouter());
        Screens s(f);
        QCOMPARE(rootNavigatorKey().currentRouter(), &s.router());
        QVERIFY(s.waitFor("emailField"));
        QVERIFY(s.type("emailField", alexEmail));
        QVERIFY(s.type("passwordField", alexPassword));
        QVERIFY(s.click("signInButton"));

        // Busy while the sign-in runs: the form is disabled and the button shows a spinner.
        QTRY_VERIFY(s.find("buttonSpinner"));
        QVERIFY(s.isThemedSpinner("buttonSpinner"));
        s.saveShot("sign-in-busy");
        // Both buttons and the field have to be off, so that a second sign-in cannot be started
        // while the first one runs.
        QVERIFY(!s.find("emailField")->isEnabled());
        QVERIFY(!s.find("forgotPasswordButton")->isEnabled());
        QVERIFY(!s.find("signInButton")->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(s.router().location(), QString("/phone"), 5000);
        QCOMPARE(rootNavigatorKey().currentRouter(), &s.router());
        QVERIFY(s.waitFor("dialerCard"));

        // Section pages change without a transition.
        QTest::qWait(400);
        // go() is followed by checks without any waiting, which only pass if the new page is
        // complete at once.
        s.router().go("/messages");
        QCOMPARE(s.text("emptyStateTitle"), QString("Select a conversation"));
        QCOMPARE(s.find("routePage")->opacity(), 1.0);

        // An unknown location shows the error page with the whole location.
        s.router().go("/nowhere?x=1");
        QVERIFY(s.waitFor("routeErrorText"));
        QCOMPARE(s.text("routeErrorText"), QString("Page not found: /nowhere?x=1"));
        s.router().go("/phone");
        QVERIFY(s.waitFor("userMenuButton"));
        // Moving between sections and through the error page must not sign in again, so the log
        // still has the single request.
        QCOMPARE(f.server.requests("POST", loginPath).size(), 1);

        // Sign-out from the user menu of the shell returns to the sign-in page.
        QVERIFY(s.click("userMenuButton"));
        QVERIFY(s.waitFor("userMenuSignOut"));
        QVERIFY(s.click("userMenuSignOut"));
        QTRY_COMPARE_WITH_TIMEOUT(s.router().location(), QString("/login"), 5000);
        // The page change and the controller's state are checked separately, because a redirect
        // alone would not prove that the session has ended.
        QTRY_COMPARE(f.container->read(authControllerProvider).state().kind, AuthKind::Unauthenticated);
        QVERIFY(s.waitFor("emailField"));
        // Otherwise the next start would find the old token and sign the user in again.
        QVERIFY(!f.keychain->items.contains("auth_token"));
    }

    // A refused sign-in must cost the user nothing they typed: both fields keep their text and can
    // be edited again.
    void wrongPasswordShowsTheErrorBarAndKeepsTheForm()
    {
        AuthFixture f;
        Screens s(f);
        QVERIFY(s.waitFor("emailField"));
        QVERIFY(s.type("emailField", alexEmail));
        QVERIFY(s.type("passwordField", "wrong-password"));
        QTest::keyClick(s.window, Qt::Key_Return); // the return key submits as the button does
        QTRY_COMPARE_WITH_TIMEOUT(s.errorBarText(), QString("Unauthorized access"), 5000);
        QCOMPARE(f.container->read(authControllerProvider).state().kind, AuthKind::Unauthenticated);
        QCOMPARE(s.text("emailField"), alexEmail);
        QCOMPARE(s.text("passwordField"), QString("wrong-password"));
        QVERIFY(s.find("emailField")->isEnabled());
        QVERIFY(s.find("signInButton")->isEnabled());

        // The eye button shows the password, and hides it again.
        QCOMPARE(s.find("passwordField")->property("echoMode").toInt(), 2); // TextInput.Password
        // Goes both ways, from hidden to plain and back, to show that the button toggles and does
        // not just reveal.
        QVERIFY(s.click("eyeButton"));
        QCOMPARE(s.find("passwordField")->property("echoMode").toInt(), 0); // TextInput.Normal
        QVERIFY(s.click("eyeButton"));
        QCOMPARE(s.find("passwordField")->property("echoMode").toInt(), 2);
        QCOMPARE(s.router().location(), QString("/login"));
    }

    // What the user reads when the service cannot be trusted with the password; it never reached the service.
    void untrustworthyServiceIsNamed_data()
    {
        QTest::addColumn<QString>("certificateFor"); // empty: plain http:// to a remote address
        QTest::addColumn<bool>("fromTrustedCa");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain text to another host")
            << "" << false << "The server must be reached over an encrypted connection (https://)";
        // Each certificate row has one fault only. Here the address is right but the issuer is
        // unknown; in the next row the issuer is trusted but the name is wrong. That way each
        // message can be tied to its own cause.
        QTest::newRow("certificate from an unknown issuer")
            << "IP:127.0.0.1" << false << "The server's certificate is not trusted";
        QTest::newRow("certificate for another name")
            << "DNS:api.elsewhere.test" << true << "The server's certificate is for another name";
    }

    void untrustworthyServiceIsNamed()
    {
        QFETCH(QString, certificateFor);
        QFETCH(bool, fromTrustedCa);
        QFETCH(QString, shown);
        // Static, so that the rows share one CA and openssl does not have to make a new one for
        // each.
        static olvex::test::ThrowAwayCa trusted;
        QVERIFY2(trusted.isValid(), qPrintable(trusted.errorString()));
        // Comes before the fixture, so that connections made from here on start from a default
        // that knows this CA.
        olvex::test::trustInThisProcess(trusted.certificate());
        // Valid in itself but not added to the trusted list, which makes it the unknown issuer.
        olvex::test::ThrowAwayCa stranger(QStringLiteral("Unknown CA"));
        AuthFixture f;
        std::unique_ptr<olvex::test::TlsTerminator> terminator;
        if (certificateFor.isEmpty()) {
            EnvConfig::setValues({ { "API_BASE_URL", "http://10.253.42.7:8000" } });
        } else {
            terminator = std::make_unique<olvex::test::TlsTerminator>(
                (fromTrustedCa ? trusted : stranger).issue({ certificateFor }), f.server.port());
            QVERIFY2(terminator->listen(), qPrintable(terminator->errorString()));
            // Set after the fixture and before the window, so that the sign-in goes to the
            // terminator's port.
            EnvConfig::setValues(
                { { "API_BASE_URL", QStringLiteral("https://127.0.0.1:%1").arg(terminator->port()) } });
        }
        CatchAllProxy proxy;
        Screens s(f);
        QVERIFY(s.waitFor("emailField"));
        QVERIFY(s.type("emailField", alexEmail));
        QVERIFY(s.type("passwordField", alexPassword));
        QVERIFY(s.click("signInButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.errorBarText(), shown, 5000);
        QCOMPARE(s.router().location(), QString("/login"));
        // The plain-text row must be refused before any connection is tried, so the proxy has to
        // stay unused.
        QCOMPARE(proxy.connections(), 0);
        // No request at all was logged, which proves that the password did not get through,
        // whatever the page says.
        QVERIFY(f.server.requests().isEmpty());
    }

    // The password is right here but the account needs a second step, so the outcome is neither a
    // sign-in nor a wrong password: a notice appears, the form stays usable and no token is
    // stored.
    void secondFactorSaysSoAndStaysOnTheForm()
    {
        AuthFixture f;
        Screens s(f);
        QVERIFY(s.waitFor("emailField"));
        QVERIFY(s.type("emailField", "jordan.kim@olvex.test"));
        QVERIFY(s.type("passwordField", "harbor-demo-3"));
        QVERIFY(s.click("signInButton"));
        // The controller's state is awaited first, as the message bar follows from it.
        QTRY_COMPARE(f.container->read(authControllerProvider).state().kind, AuthKind::Requires2fa);
        QTRY_COMPARE_WITH_TIMEOUT(s.errorBarText(), AuthController::secondFactorNotice, 5000);
        // The wait is only needed for the picture, so ordinary runs skip it.
        if (qEnvironmentVariableIsSet("OLVEX_SCREENSHOT_DIR")) {
            QTest::qWait(400); // the bar slides in
            s.saveShot("second-factor");
        }
        QVERIFY(s.find("signInButton")->isEnabled());
        QCOMPARE(s.text("emailField"), QString("jordan.kim@olvex.test"));
        QCOMPARE(s.router().location(), QString("/login"));
        QVERIFY(!f.keychain->items.contains("auth_token"));
    }

    void formChecksOnSubmit_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("empty") << ""
                               << ""
                               << "Email is required"
                               << "Password is required";
        // The address is refused and not trimmed. The password has exactly 6 characters, the
        // shortest allowed, so it brings no error of its own.
        QTest::newRow("blanks around the address") << " " + alexEmail << "123456"
                                                   << "Please enter a valid email"
                                                   << "";
        // One character below the limit of 6.
        QTest::newRow("short password") << alexEmail << "12345"
                                        << ""
                                        << "Password must be at least 6 characters";
        // The blanks count towards the length: four digits and two blanks make 6, which is just
        // enough.
        QTest::newRow("sent, password with blanks") << alexEmail << " 1234 "
                                                    << ""
                                                    << "";
    }

    void formChecksOnSubmit()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        AuthFixture f;
        Screens s(f);
        QVERIFY(s.waitFor("emailField"));
        // An empty value means that the field is not touched at all.
        if (!email.isEmpty())
            QVERIFY(s.type("emailField", email));
        if (!password.isEmpty())
            QVERIFY(s.type("passwordField", password));
        QCOMPARE(s.errorOf("emailField"), QString()); // nothing is checked before submitting
        QVERIFY(s.click("signInButton"));
        // Read directly after the click, so the form has to check its fields at once, without
        // asking the server.
        QCOMPARE(s.errorOf("emailField"), emailError);
        QCOMPARE(s.errorOf("passwordField"), passwordError);
        const bool sent = emailError.isEmpty() && passwordError.isEmpty();
        // When a field has an error, the count must be 0; otherwise this waits until the one
        // request has arrived.
        QTRY_COMPARE(f.server.requests("POST", loginPath).size(), sent ? 1 : 0);
        // The password must arrive with its blanks. Whether the server accepts it does not matter
        // to this test.
        if (sent)
            QCOMPARE(f.server.requests("POST", loginPath).constFirst().json().value("password").toString(),
                password);
    }

    void forgottenPasswordAndBack()
    {
        AuthFixture f;
        Screens s(f);
        QVERIFY(s.waitFor("forgotPasswordButton"));
        QVERIFY(s.click("forgotPasswordButton"));
        QTRY_COMPARE(s.router().location(), QString("/forgot-password"));
        // A pushed standard page enters with the page transition.
        QTRY_VERIFY_WITH_TIMEOUT(s.find("routePage")->opacity() < 1, 250);
        // Waits until the page has fully appeared before anything in it is used.
        QTRY_COMPARE(s.find("routePage")->opacity(), 1.0);
        QVERIFY(s.waitFor("sendResetLinkButton"));
        // The leading blank makes the address invalid, and the steps below then correct it from
        // the keyboard.
        QVERIFY(s.type("emailField", " " + alexEmail));
        QVERIFY(s.click("sendResetLinkButton"));
        QCOMPARE(s.errorOf("emailField"), QString("Please enter a valid email"));

        QVERIFY(s.type("emailField", "")); // back into the field
        // Home moves the cursor to the start, Delete removes the blank and Return submits the
        // form. This also shows that the field can be repaired in place.
        QTest::keyClick(s.window, Qt::Key_Home);
        QTest::keyClick(s.window, Qt::Key_Delete);
        QTest::keyClick(s.window, Qt::Key_Return);
        QVERIFY(s.waitFor("sentToAddress"));
        QCOMPARE(s.text("sentToAddress"), alexEmail);

        QVERIFY(s.click("tryAgainButton"));
        QVERIFY(s.waitFor("emailField"));
        // Trying again must bring back the form with the address filled in, so that it can be sent
        // unchanged.
        QCOMPARE(s.text("emailField"), alexEmail);
        QVERIFY(s.click("sendResetLinkButton"));
        QVERIFY(s.waitFor("returnToLoginButton"));
        // Two requests for three submissions, because the one with the invalid address was stopped
        // in the form.
        QCOMPARE(f.server.requests("POST", "/api/v1/mobile/auth/forgot-password").size(), 2);

        QVERIFY(s.click("returnToLoginButton"));
        QTRY_COMPARE(s.router().location(), QString("/login"));
        // Going back has to reset the controller, or the next visit would open on the old result.
        QCOMPARE(f.container->read(passwordResetControllerProvider).state().kind, PasswordResetKind::Initial);
        // The page leaves with the page transition, above the sign-in page.
        QTRY_VERIFY_WITH_TIMEOUT(s.find("routePage")->opacity() < 1, 250);
        QVERIFY(s.waitFor("signInButton"));
    }

    void resetLink_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("heading");
        // How often the server is asked about the token. Without a token there is nothing to ask,
        // so the page has to show the invalid link with 0 requests.
        QTest::addColumn<int>("checks");
        QTest::newRow("valid link") << "/reset-password?token=harbor-reset-1&email=alex.morgan%40olvex.test"
                                    << "Set New Password" << 1;
        QTest::newRow("refused link") << "/reset-password?token=old&email=alex.morgan%40olvex.test"
                                      << "Invalid Link" << 1;
        QTest::newRow("without token") << "/reset-password?email=alex.morgan%40olvex.test"
                                       << "Invalid Link" << 0;
        QTest::newRow("without query") << "/reset-password"
                                       << "Invalid Link" << 0;
    }

    void resetLink()
    {
        QFETCH(QString, location);
        QFETCH(QString, heading);
        QFETCH(int, checks);
        AuthFixture f;
        // Only rows that ask the server get the delay, which keeps the validating page up long
        // enough to be checked.
        if (checks)
            f.server.injectFault({ .method = "POST",
                .path = "/api/v1/mobile/auth/validate-reset-token",
                .status = {},
                .delay = std::chrono::milliseconds(300) });
        Screens s(f);
        // Lets the application arrive at the sign-in page first, so that its own start-up
        // navigation is over when the link is opened.
        QVERIFY(s.waitFor("emailField"));
        s.router().go(location);
        if (checks) {
            QVERIFY(s.waitFor("validatingText"));
            QVERIFY(s.isThemedSpinner("validatingSpinner"));
            s.saveShot("reset-validating");
        }
        QTRY_COMPARE_WITH_TIMEOUT(s.text("heading"), heading, 5000);
        // Checked after the final heading is shown, when a needless or repeated request would
        // already be in the log.
        QCOMPARE(f.server.requests("POST", "/api/v1/mobile/auth/validate-reset-token").size(), checks);
    }

    void newPasswordIsCheckedThenSet()
    {
        AuthFixture f;
        Screens s(f);
        QVERIFY(s.waitFor("emailField"));
        s.router().go("/reset-password?token=harbor-reset-1&email=alex.morgan%40olvex.test");
        QVERIFY(s.waitFor("newPasswordField"));

        // Seven characters, one too few. The two fields agree, so length is the only thing wrong.
        QVERIFY(s.type("newPasswordField", "1234567"));
        QVERIFY(s.type("confirmPasswordField", "1234567"));
        QVERIFY(s.click("resetPasswordButton"));
        QCOMPARE(s.errorOf("newPasswordField"), QString("Password must be at least 8 characters"));

        // type() adds to what is there, so the first field now holds 12345678 with a blank after
        // it, and the second holds 12345678 without one. Only the blank differs, and it has to
        // count.
        QVERIFY(s.type("newPasswordField", "8 "));
        QVERIFY(s.type("confirmPasswordField", "8"));
        QVERIFY(s.click("resetPasswordButton"));
        QCOMPARE(s.errorOf("newPasswordField"), QString());
        QCOMPARE(s.errorOf("confirmPasswordField"), QString("Passwords do not match"));

        // Adds the missing blank, so both fields match, and Return submits as the button does.
        QVERIFY(s.type("confirmPasswordField", " "));
        QTest::keyClick(s.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("heading"), QString("Success!"), 5000);
        // The stored password has to be the one typed, so the blank at the end must still be there
        // in the request.
        QCOMPARE(f.server.requests("POST", "/api/v1/mobile/auth/reset-password")
                     .constFirst()
                     .json()
                     .value("password"),
            QJsonValue("12345678 "));
        QVERIFY(s.click("returnToLoginButton"));
        QTRY_COMPARE(s.router().location(), QString("/login"));
    }

    void failedResetKeepsTheFilledForm()
    {
        AuthFixture f;
        // Only the final step fails. Validating the token still works, so the form can be reached
        // and filled in.
        f.server.injectFault(
            { .method = "POST", .path = "/api/v1/mobile/auth/reset-password", .status = 500 });
        Screens s(f);
        QVERIFY(s.waitFor("emailField"));
        s.router().go("/reset-password?token=harbor-reset-1&email=alex.morgan%40olvex.test");
        QVERIFY(s.waitFor("newPasswordField"));
        QVERIFY(s.type("newPasswordField", "new-password"));
        QVERIFY(s.type("confirmPasswordField", "new-password"));
        QVERIFY(s.click("resetPasswordButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.errorBarText(), QString("Injected failure"), 5000);
        // The page must stay on the form, with the password kept and the button enabled, so that
        // the user can send it again.
        QCOMPARE(s.text("heading"), QString("Set New Password"));
        QCOMPARE(s.text("newPasswordField"), QString("new-password"));
        QVERIFY(s.find("resetPasswordButton")->isEnabled());
    }
};

// Supplies main() with an application object. The moc include has to follow the class, since a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestSignInScreens)
#include "test_sign_in_screens.moc"
