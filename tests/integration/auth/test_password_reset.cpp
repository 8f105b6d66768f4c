#include "auth_fixture.h"

#include "features/auth/presentation/password_reset_controller.h"

#include <QSignalSpy>

using namespace olvex;
using namespace olvex::standin;
using namespace olvex::testing;

namespace {

const QString forgotPath = QStringLiteral("/api/v1/mobile/auth/forgot-password");
const QString validatePath = QStringLiteral("/api/v1/mobile/auth/validate-reset-token");
const QString resetPath = QStringLiteral("/api/v1/mobile/auth/reset-password");
// Accepted together with Alex's address; the "another address" row shows that the same token fails
// for someone else.
const QString demoToken = QStringLiteral("harbor-reset-1");

} // namespace

class TestPasswordReset : public QObject {
    Q_OBJECT
private slots:
    void resetEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("fault");
        QTest::addColumn<PasswordResetState>("expected");
        QTest::newRow("known address") << alexEmail << 0 << PasswordResetState::emailSent(alexEmail);
        // The state must not reveal whether an account exists, so this row expects the same kind
        // as the known address.
        QTest::newRow("unknown address gets the same answer")
            << "nobody@olvex.test" << 0 << PasswordResetState::emailSent("nobody@olvex.test");
        QTest::newRow("server error") << alexEmail << 500 << PasswordResetState::error("Injected failure");
        QTest::newRow("refused") << alexEmail << 429 << PasswordResetState::error("Injected failure");
    }

    void resetEmail()
    {
        QFETCH(QString, email);
        QFETCH(int, fault);
        QFETCH(PasswordResetState, expected);
        AuthFixture f;
        if (fault)
            f.server.injectFault({ .method = "POST", .path = forgotPath, .status = fault });
        auto &reset = f.container->read(passwordResetControllerProvider);
        QList<PasswordResetKind::Value> seen;
        connect(
            &reset, &PasswordResetController::stateChanged, this, [&] { seen.append(reset.state().kind); });

        QVERIFY(!failureIn(reset.sendResetEmail(email)));
        // Only the first change is pinned here; the final state is compared on the next line.
        QCOMPARE(seen.constFirst(), PasswordResetKind::Loading);
        QCOMPARE(reset.state(), expected);
        QCOMPARE(
            f.server.requests("POST", forgotPath).constFirst().json(), (QJsonObject { { "email", email } }));

        reset.clearError();
        // `clearError` acts on an error alone: the 500 and 429 rows return to the initial state,
        // while a sent e-mail stays as it was.
        QCOMPARE(reset.state().kind, fault ? PasswordResetKind::Initial : PasswordResetKind::EmailSent);
    }

    void resetLinkCheck_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<PasswordResetState>("expected");
        // The capitals are deliberate: the address matches regardless of case, and the state keeps
        // the spelling it was given.
        QTest::newRow("valid") << demoToken << "Alex.Morgan@olvex.test" << false << false
                               << PasswordResetState::tokenValid("Alex.Morgan@olvex.test");
        QTest::newRow("another address")
            << demoToken << "sam.lee@olvex.test" << false << false << PasswordResetState::tokenInvalid();
        QTest::newRow("unknown token")
            << "nope" << alexEmail << false << false << PasswordResetState::tokenInvalid();
        QTest::newRow("unreadable answer")
            << demoToken << alexEmail << false << true << PasswordResetState::tokenInvalid();
        // Checking a link has no separate error outcome in these rows: a lost connection ends as
        // an invalid token, whereas a failed e-mail request ends as an error with a message.
        QTest::newRow("no connection")
            << demoToken << alexEmail << true << false << PasswordResetState::tokenInvalid();
    }

    void resetLinkCheck()
    {
        QFETCH(QString, token);
        QFETCH(QString, email);
        QFETCH(bool, serverDown);
        QFETCH(bool, malformed);
        QFETCH(PasswordResetState, expected);
        AuthFixture f;
        if (malformed)
            f.server.injectFault({ .method = "POST",
                .path = validatePath,
                .status = {},
                .delay = {},
                .expiredToken = false,
                .malformedJson = true });
        // Stopped only now because the fixture's constructor needs a running server and takes the
        // base address from it.
        if (serverDown)
            f.server.stop();
        auto &reset = f.container->read(passwordResetControllerProvider);
        QSignalSpy changes(&reset, &PasswordResetController::stateChanged);
        QVERIFY(!failureIn(reset.validateToken(token, email)));
        // An exact count, so a repeated or skipped notification fails even when the final state is
        // right.
        QCOMPARE(changes.count(), 2); // validating, then the outcome
        QCOMPARE(reset.state(), expected);
    }

    void answerWithoutValidIsAnInvalidLink()
    {
        AuthFixture f;
        // Well-formed JSON without the `valid` field, unlike the malformed row above: a missing
        // field must count as a no.
        f.server.route(
            "POST", validatePath, [](Standin &, const Request &) { return Reply::json(QJsonObject {}); });
        auto &reset = f.container->read(passwordResetControllerProvider);
        failureIn(reset.validateToken(demoToken, alexEmail));
        QCOMPARE(reset.state(), PasswordResetState::tokenInvalid());
    }

    void newPassword_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<PasswordResetState>("expected");
        // The trailing space is part of the password. Trimming it anywhere would break the
        // comparison of the sent body or the sign-in that follows.
        QTest::newRow("set") << demoToken << "new pass "
                             << "new pass " << PasswordResetState::success();
        QTest::newRow("invalid token")
            << "nope"
            << "new-password"
            << "new-password" << PasswordResetState::error("This password reset token is invalid.");
        // The controller does not compare the two entries itself; both go out as typed and the
        // message shown is the server's.
        QTest::newRow("confirmation differs, sent unchanged")
            << demoToken << "new-password"
            << "new-passwor" << PasswordResetState::error("The password field confirmation does not match.");
    }

    void newPassword()
    {
        QFETCH(QString, token);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(PasswordResetState, expected);
        AuthFixture f;
        auto &reset = f.container->read(passwordResetControllerProvider);
        QVERIFY(!failureIn(reset.resetPassword(alexEmail, password, confirmation, token)));
        QCOMPARE(reset.state(), expected);
        QCOMPARE(f.server.requests("POST", resetPath).constFirst().json(),
            (QJsonObject { { "token", token }, { "email", alexEmail }, { "password", password },
                { "password_confirmation", confirmation } }));

        // The new password is the one that signs in now.
        if (expected.is(PasswordResetKind::Success)) {
            // First read of the sign-in controller in this test, so its stored-session check has
            // to end before `login` is called.
            AuthController &auth = f.settledController();
            failureIn(auth.login(alexEmail, password));
            QCOMPARE(auth.state().kind, AuthKind::Authenticated);
        }
    }

    void stateOutlivesItsScreensUntilReset()
    {
        AuthFixture f;
        auto &reset = f.container->read(passwordResetControllerProvider);
        failureIn(reset.sendResetEmail(alexEmail));
        // Compares addresses: a second read must return the same controller, not a new one in its
        // initial state.
        QCOMPARE(&f.container->read(passwordResetControllerProvider), &reset);
        QCOMPARE(reset.state().kind, PasswordResetKind::EmailSent);
        // An explicit reset is needed to leave this state, since `clearError` does not touch a
        // sent e-mail.
        reset.reset();
        QCOMPARE(reset.state(), PasswordResetState::initial());
    }
};

QTEST_GUILESS_MAIN(TestPasswordReset)
#include "test_password_reset.moc"
