#include "auth_fixture.h"

#include "features/auth/data/auth_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace olvex;
using namespace olvex::standin;
using namespace olvex::testing;

namespace {

const QString loginPath = QStringLiteral("/api/v1/mobile/auth/login");
const QString mePath = QStringLiteral("/api/v1/mobile/auth/me");
const QString logoutPath = QStringLiteral("/api/v1/mobile/auth/logout");

// Replaces the sign-in answer with a fixed body.
void answerSignInWith(Standin &server, const QJsonObject &body)
{
    // The body is captured by value because the handler runs on a later request, after this
    // function has returned.
    server.route("POST", loginPath, [body](Standin &, const Request &) { return Reply::json(body); });
}

// A missing or unreadable record gives an empty object, so a test fails on the compared value and
// needs no parse check of its own.
QJsonObject storedUserJson(const RefusingKeychain &keychain)
{
    return QJsonDocument::fromJson(keychain.items.value("user_data").toUtf8()).object();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` supplies the rows for the
// slot it is named after. The fixture is local to the test body, so every row starts with a new
// server, keychain and container.
class TestAuthController : public QObject {
    Q_OBJECT
private slots:
    void noStoredTokenMeansSignedOutWithoutARequest()
    {
        AuthFixture f;
        AuthController &auth = f.settledController();
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
        // The check has already left its initial state here, so an empty list means the decision
        // was made from the keychain alone.
        QVERIFY(f.server.requests().isEmpty());
    }

    void noKeychainMeansSignedOut()
    {
        AuthFixture f;
        platform::PluginRegistry withoutKeychain;
        withoutKeychain.registerPlugin<platform::Preferences>(f.preferences);
        // Swapped before the first read of the controller; afterwards its check could already have
        // found the fixture's keychain.
        Platform::setRegistry(&withoutKeychain);
        AuthController &auth = f.settledController();
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
        // `withoutKeychain` is declared after `f` and is destroyed first, so the platform must
        // point at the fixture's registry again before the container is torn down.
        Platform::setRegistry(&f.registry);
    }

    void storedSessionIsCheckedWithTheServer()
    {
        AuthFixture f;
        // Only the two tokens are put in the keychain, no `user_data`, so the phone number read at
        // the end must have been written during the check.
        const Session session = f.storeSession(1);
        AuthController &auth = f.settledController();
        QCOMPARE(auth.state().kind, AuthKind::Authenticated);
        QCOMPARE(auth.state().token, session.token);
        const User &user = *auth.state().user;
        QCOMPARE(user.email, alexEmail);
        QCOMPARE(user.tenant->name, QString("Harbor Dental"));
        QCOMPARE(user.extension->extensionNumber, QString("101"));
        // The full user from the server is what the keychain now holds.
        QCOMPARE(storedUserJson(*f.keychain).value("phone").toString(), QString("+15550100001"));
    }

    void refusedStoredSession_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("401 after a failed renewal") << 401 << true;
        QTest::newRow("server error") << 500 << false;
    }

    void refusedStoredSession()
    {
        QFETCH(int, status);
        QFETCH(bool, cleared);
        AuthFixture f;
        f.keychain->items = { { "auth_token", "stale" }, { "refresh_token", "stale-refresh" },
            { "user_data", "{}" }, { "sip_config", "x" }, { "device_id", "olvex-kept" } };
        if (status != 401)
            f.server.injectFault({ .method = "GET", .path = mePath, .status = status });

        AuthController &auth = f.settledController();
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
        // One request in both rows: neither a failed renewal nor a server error may lead to a
        // second try.
        QCOMPARE(f.server.requests("GET", mePath).size(), 1);
        // A refused session loses its four keys but keeps `device_id`, which does not belong to
        // the session. A 500 says nothing about the token, so all five keys stay although the
        // state is signed out.
        const QStringList expected = cleared
            ? QStringList { "device_id" }
            : QStringList { "auth_token", "device_id", "refresh_token", "sip_config", "user_data" };
        QStringList keys = f.keychain->items.keys();
        keys.sort();
        QCOMPARE(keys, expected);
    }

    void signInStoresTheSession()
    {
        AuthFixture f;
        // Left without an `auth_token`, so the controller still starts signed out; the later
        // comparison shows that this old value did not survive the sign-in.
        f.keychain->items.insert("refresh_token", "from-before");
        AuthController &auth = f.settledController();
        QList<AuthKind::Value> seen;
        // Connected after settling, so the list holds the changes made by `login` and not the one
        // that ended the stored-session check.
        connect(&auth, &AuthController::stateChanged, this, [&] { seen.append(auth.state().kind); });

        // `login` reports its outcome through the state; a null failure here means only that the
        // task did not throw, which the unsuccessful sign-ins below expect as well.
        QVERIFY(!failureIn(auth.login(alexEmail, alexPassword)));
        QCOMPARE(seen, (QList<AuthKind::Value> { AuthKind::Loading, AuthKind::Authenticated }));
        QCOMPARE(auth.state().token, f.keychain->items.value("auth_token"));
        QVERIFY(f.keychain->items.value("refresh_token") != "from-before");
        const User &user = *auth.state().user;
        QCOMPARE(user.id, 1);
        QCOMPARE(user.extension->voicemailEnabled, std::optional<bool>(true));
        QVERIFY(!user.extension->dndEnabled); // not carried from the sign-in answer
        QVERIFY(!user.phone);

        const QJsonObject stored = storedUserJson(*f.keychain);
        QCOMPARE(stored.value("presence_status").toString(), QString("available"));
        QCOMPARE(stored.value("tenant").toObject().value("domain").toString(), QString("harbor.olvex.test"));

        // The whole body is compared, so an extra or missing field fails too. The device name
        // relies on the fixed device and package info that the fixture registers by default.
        const QJsonObject sent = f.server.requests("POST", loginPath).constFirst().json();
        QCOMPARE(sent,
            (QJsonObject { { "email", alexEmail }, { "password", alexPassword },
                { "device_name", "Olvex v1.0.0 - Linux (harbor-desk)" } }));
    }

    // The server said yes but the keychain refuses: the session is ended on the server before
    // the failure shows, and nothing half-stored stays behind.
    void sessionThatCannotBeStoredIsLoggedOutFirst_data()
    {
        QTest::addColumn<QString>("refusedKey");
        // With `auth_token` refused the token never reaches the keychain; with `user_data` refused
        // it may already be there, and the last check of the test then covers its removal.
        QTest::newRow("token refused") << "auth_token";
        QTest::newRow("user record refused") << "user_data";
    }
    void sessionThatCannotBeStoredIsLoggedOutFirst()
    {
        QFETCH(QString, refusedKey);
        AuthFixture f;
        f.keychain->refuseWriteOf = refusedKey;
        AuthController &auth = f.settledController();
        // Counted inside the handler because a count taken after `login` returns could not show
        // which came first. The -1 tells "no error state was seen" apart from "error shown before
        // any logout", which would give 0.
        qsizetype logoutsWhenFailed = -1;
        connect(&auth, &AuthController::stateChanged, this, [&] {
            if (auth.state().is(AuthKind::Error))
                logoutsWhenFailed = f.server.requests("POST", logoutPath).size();
        });

        QVERIFY(!failureIn(auth.login(alexEmail, alexPassword)));
        QCOMPARE(auth.state().kind, AuthKind::Error);
        QCOMPARE(logoutsWhenFailed, 1);
        const Request logout = f.server.requests("POST", logoutPath).constFirst();
        // The keychain double notes a value before it refuses it, so the token can be compared
        // even in the row where it was never stored.
        QCOMPARE(logout.bearerToken(), std::optional<QString>(f.keychain->attempted.value("auth_token")));
        QVERIFY(!f.server.authenticate(logout)); // the server's session is gone
        QVERIFY(!f.keychain->items.contains("auth_token"));
    }

    void deviceNameWithoutPlatformLookups()
    {
        // `false` leaves device and package info unregistered; the sign-in must still be sent,
        // with a fallback name.
        AuthFixture f(false);
        AuthController &auth = f.settledController();
        failureIn(auth.login(alexEmail, alexPassword));
        QCOMPARE(f.server.requests("POST", loginPath).constFirst().json().value("device_name").toString(),
            QString("Olvex - Unknown Device"));
    }

    void unsuccessfulSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QJsonObject>("answer"); // empty: the stand-in's own answer
        // 0 injects nothing.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");

        const QJsonObject user { { "id", 1 }, { "email", "alex.morgan@olvex.test" } };
        QTest::newRow("wrong password") << alexEmail << QJsonObject() << 0 << "Unauthorized access";
        QTest::newRow("server error")
            << alexEmail << QJsonObject() << 503 << "Injected failure"; // the server's own text
        QTest::newRow("token without user")
            << alexEmail << QJsonObject { { "message", "ok" }, { "token", "t-1" } } << 0 << "Login failed";
        QTest::newRow("empty token") << alexEmail
                                     << QJsonObject { { "message", "ok" }, { "token", "" }, { "user", user } }
                                     << 0 << "Login failed";
        QTest::newRow("second factor without user id")
            << alexEmail << QJsonObject { { "message", "2fa" }, { "requires_2fa", true }, { "token", "t-2" } }
            << 0 << "The server asked for a second factor without a user id";
        QTest::newRow("answer without message")
            << alexEmail << QJsonObject { { "token", "t-3" }, { "user", user } } << 0
            << "'message' is required";
        QTest::newRow("user without e-mail") << alexEmail
                                             << QJsonObject { { "message", "ok" }, { "token", "t-4" },
                                                    { "user", QJsonObject { { "id", 1 } } } }
                                             << 0 << "'email' is required";
    }

    void unsuccessfulSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QJsonObject, answer);
        QFETCH(int, fault);
        QFETCH(QString, message);
        AuthFixture f;
        if (!answer.isEmpty())
            answerSignInWith(f.server, answer);
        if (fault)
            f.server.injectFault({ .method = "POST", .path = loginPath, .status = fault });
        AuthController &auth = f.settledController();

        QVERIFY(!failureIn(auth.login(email, answer.isEmpty() && !fault ? "wrong-password" : alexPassword)));
        QCOMPARE(auth.state().kind, AuthKind::Error);
        // Compared as a prefix, so a row may give just the start of the message.
        QVERIFY2(auth.state().message.startsWith(message), qPrintable(auth.state().message));
        // Holds also for the rows whose answer carried a token, such as "t-4": an answer that is
        // rejected must leave nothing stored.
        QVERIFY(f.keychain->items.isEmpty());

        auth.clearError();
        QCOMPARE(auth.state().kind, AuthKind::Unauthenticated);
    }

    void secondFactorStoresNothing()
    {
        AuthFixture f;
        AuthController &auth = f.settledController();
        QVERIFY(!failureIn(auth.login("jordan.kim@olvex.test", "harbor-demo-3")));
        QCOMPARE(auth.state(), AuthState::requires2fa(3, "jordan.kim@olvex.test"));

        // Even when the answer carries a token: a half-finished sign-in leaves no session.
        answerSignInWith(f.server,
            QJsonObject { { "message", "2fa" }, { "requires_2fa", true }, { "user_id", 7 },
                { "token", "half-done" }, { "user", QJsonObject { { "id", 7 }, { "email", "x@y.io" } } } });
        QVERIFY(!failureIn(auth.login(" x@y.io", "pw")));
        QCOMPARE(auth.state(), AuthState::requires2fa(7, " x@y.io"));
        QVERIFY(f.keychain->items.isEmpty());
    }

    void clearErrorAndUpdateUserOnlyActInTheirStates()
    {
        AuthFixture f;
        AuthController &auth = f.settledController();
        QSignalSpy changes(&auth, &AuthController::stateChanged);
        User other;
        other.id = 9;
        other.email = "other@olvex.test";
        // Signed out, there is neither an error to clear nor a user to replace, so both calls must
        // pass without a signal.
        auth.clearError();
        auth.updateUser(other);
        QCOMPARE(changes.count(), 0);

        failureIn(auth.login(alexEmail, alexPassword));
        const QString token = auth.state().token;
        // Drops the signals of the sign-in, so the counts below belong to the calls that follow.
        changes.clear();
        auth.clearError();
        QCOMPARE(changes.count(), 0);
        auth.updateUser(*auth.state().user); // an equal record is no change
        QCOMPARE(changes.count(), 0);
        auth.updateUser(other);
        QCOMPARE(changes.count(), 1);
        // Only the user is replaced; the token saved before the update must still be the one in
        // the state.
        QCOMPARE(auth.state(), AuthState::authenticated(other, token));
    }
};

// Needs no display, yet still creates the core application whose event loop `qWaitFor` and the
// network replies depend on.
QTEST_GUILESS_MAIN(TestAuthController)
#include "test_auth_controller.moc"
