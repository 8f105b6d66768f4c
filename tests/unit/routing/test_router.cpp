/*
 * Tests the sign-in gate by itself, then the Router with the application's real route table. A
 * location passes the redirect, is matched to routes and becomes a stack of pages, where section
 * pages sit in a second stack inside the shell page. The tests flatten both stacks into one text
 * and compare that, along with the top page's file, arguments and identity. Some routers get no
 * redirect, so that matching can be checked without a sign-in; others get the gate with a fixed
 * state.
 */
#include "core/routing/page_stack.h"
#include "core/routing/route_page.h"
#include "core/routing/router.h"
#include "features/app_shell/router/app_routes.h"
#include "features/app_shell/router/sign_in_gate.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace olvex;

namespace {

AuthState signedIn()
{
    User user;
    user.id = 1;
    user.email = QStringLiteral("ada@example.com");
    return AuthState::authenticated(user, QStringLiteral("t"));
}

// Copies the state into the lambda, so the redirect does not depend on the caller's temporary. The
// state stays the same for the router's whole life.
Router::Redirect gateFor(const AuthState &state)
{
    return [state](const QString &location) { return signInGate(state, location); };
}

// "root keys | shell keys" of the router's stacks, e.g. "shell | /settings /settings/profile".
// Push serials and router ids are left out: "/forgot-password#", "shell".
QString stacks(const Router &router)
{
    static const QRegularExpression serial(QStringLiteral("(#|@)\\d+"));
    const auto normalised = [](QStringList keys) {
        // A key with "#" keeps the bare sign, which marks a pushed page, while an "@" number goes
        // entirely: "/forgot-password#3" gives "/forgot-password#" and "shell@1" gives "shell".
        // Without this the expected texts would depend on running numbers.
        for (QString &key : keys)
            key.replace(serial, key.contains('#') ? QStringLiteral("#") : QString());
        return keys;
    };
    QStringList root = normalised(router.pages()->keys());
    QStringList shell;
    // Only the topmost root page is asked for nested pages. A shell covered by a call page
    // therefore shows as "shell /call#", with no bar, although its own pages may still exist.
    if (RoutePage *top = router.pages()->top(); top && top->pages())
        shell = normalised(top->pages()->keys());
    QString text = root.join(QLatin1Char(' '));
    if (!shell.isEmpty())
        text += QStringLiteral(" | ") + shell.join(QLatin1Char(' '));
    return text;
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT
private slots:
    void gate_data()
    {
        QTest::addColumn<AuthState>("state");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected"); // "" = no change

        // The gate treats these four states alike: sign-in pages stay, anything else goes to
        // /login. The initial state is kept apart because it waits on "/" instead.
        const QList<std::pair<const char *, AuthState>> signedOut {
            { "loading", AuthState::loading() },
            { "unauthenticated", AuthState::unauthenticated() },
            { "second factor", AuthState::requires2fa(7, "a@b.co") },
            { "error", AuthState::error("x") },
        };
        const QStringList signInPages { "/login", "/forgot-password", "/reset-password?token=abc&email=x" };
        const QStringList others { "/messages", "/messages/timeline/3", "/nowhere?x=1", "/call" };

        // Only a signed-in user is moved off these pages, to /phone. The reset link keeps its
        // query in the location, so the rows also show that the gate recognises the page in spite
        // of it.
        for (const QString &page : signInPages) {
            QTest::addRow("initial %s", qPrintable(page)) << AuthState::initial() << page << "";
            QTest::addRow("signed in %s", qPrintable(page)) << signedIn() << page << "/phone";
            for (const auto &[name, state] : signedOut)
                QTest::addRow("%s %s", name, qPrintable(page)) << state << page << "";
        }
        QTest::addRow("initial /") << AuthState::initial() << "/"
                                   << "";
        QTest::addRow("signed in /") << signedIn() << "/"
                                     << "/phone";
        for (const auto &[name, state] : signedOut)
            QTest::addRow("%s /", name) << state << "/"
                                        << "/login";
        // "/nowhere?x=1" has no route, yet it gets the same answers as real pages: the gate
        // decides by sign-in state and does not look up routes.
        for (const QString &other : others) {
            QTest::addRow("initial %s", qPrintable(other)) << AuthState::initial() << other << "/";
            QTest::addRow("signed in %s", qPrintable(other)) << signedIn() << other << "";
            for (const auto &[name, state] : signedOut)
                QTest::addRow("%s %s", name, qPrintable(other)) << state << other << "/login";
        }
        // Whole-path comparison: a longer path is not a sign-in page.
        QTest::addRow("signed out /login/x") << AuthState::unauthenticated() << "/login/x"
                                             << "/login";
        QTest::addRow("initial /loginx") << AuthState::initial() << "/loginx"
                                         << "/";
    }

    void gate()
    {
        QFETCH(AuthState, state);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        // No redirect is an empty optional, turned into "" here to match the rows.
        QCOMPARE(signInGate(state, location).value_or(QString()), expected);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("stacks");
        QTest::addColumn<QString>("page"); // the top page's file, without ".qml"
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QVariantMap>("arguments");

        const QVariantMap none;
        QTest::newRow("start") << "/"
                               << "/"
                               << "SplashScreen" << true << none;
        QTest::newRow("reset link") << "/reset-password?token=abc&email=x"
                                    << "/reset-password"
                                    << "ResetPasswordScreen" << true
                                    << QVariantMap { { "token", "abc" }, { "email", "x" } };
        // Query values are decoded: "%2B" gives "+" and "%40" gives "@", while a bare "+" stands
        // for a space, so "t+1" arrives as "t 1".
        QTest::newRow("reset link, encoded")
            << "/reset-password?email=a%2Bb%40c.io&token=t+1"
            << "/reset-password"
            << "ResetPasswordScreen" << true << QVariantMap { { "token", "t 1" }, { "email", "a+b@c.io" } };
        // Missing parameters arrive as empty strings, so the page gets the same argument names
        // with or without a query.
        QTest::newRow("reset link without query")
            << "/reset-password"
            << "/reset-password"
            << "ResetPasswordScreen" << true << QVariantMap { { "token", "" }, { "email", "" } };
        QTest::newRow("call outside the shell") << "/call"
                                                << "/call"
                                                << "ActiveCallScreen" << true << none;
        // Text after the bar is the shell's own stack. The section screens are expected without
        // animation, unlike the pages opened on top of them, such as a timeline.
        QTest::newRow("phone") << "/phone"
                               << "shell | /phone"
                               << "PhoneScreen" << false << none;
        QTest::newRow("trailing slash") << "/phone/"
                                        << "shell | /phone"
                                        << "PhoneScreen" << false << none;
        QTest::newRow("recents") << "/recents"
                                 << "shell | /recents"
                                 << "CallHistoryScreen" << false << none;
        // The child path adds a second entry to the stack but shows the same screen file as its
        // section. Contacts and voicemail work the same way.
        QTest::newRow("recents call") << "/recents/call/7"
                                      << "shell | /recents /recents/call/7"
                                      << "CallHistoryScreen" << false << none;
        QTest::newRow("timeline") << "/messages/timeline/12"
                                  << "shell | /messages /messages/timeline/12"
                                  << "TimelineScreen" << true
                                  << QVariantMap { { "conversationId", 12 }, { "conversation", QVariant() } };
        // The id must be a number as a whole: "12abc" gives 0, not 12, while the page key keeps
        // the text from the path.
        QTest::newRow("timeline, id not a number")
            << "/messages/timeline/12abc"
            << "shell | /messages /messages/timeline/12abc"
            << "TimelineScreen" << true
            << QVariantMap { { "conversationId", 0 }, { "conversation", QVariant() } };
        QTest::newRow("new conversation without extra")
            << "/messages/new"
            << "shell | /messages /messages/new"
            << "NewConversationScreen" << true << QVariantMap { { "phoneNumberId", 0 } };
        QTest::newRow("contact") << "/contacts/5"
                                 << "shell | /contacts /contacts/5"
                                 << "ContactsScreen" << false << none;
        QTest::newRow("voicemail") << "/voicemail/9"
                                   << "shell | /voicemail /voicemail/9"
                                   << "VoicemailListScreen" << false << none;
        QTest::newRow("settings profile") << "/settings/profile"
                                          << "shell | /settings /settings/profile"
                                          << "ProfileScreen" << true << none;
        // A failed match leaves one root page with the key "error", outside the shell, and its
        // message repeats the location with its query.
        QTest::newRow("unknown") << "/nowhere?x=1"
                                 << "error"
                                 << "RouteErrorPage" << true
                                 << QVariantMap { { "message", "Page not found: /nowhere?x=1" } };
        QTest::newRow("unknown child")
            << "/settings/nothing"
            << "error"
            << "RouteErrorPage" << true << QVariantMap { { "message", "Page not found: /settings/nothing" } };
        // A slash at the end is forgiven, as in "/phone/", but an empty segment in the middle
        // matches nothing.
        QTest::newRow("empty segment")
            << "/recents//call"
            << "error"
            << "RouteErrorPage" << true << QVariantMap { { "message", "Page not found: /recents//call" } };
    }

    void matching()
    {
        QFETCH(QString, location);
        QFETCH(QString, stacks);
        QFETCH(QString, page);
        QFETCH(bool, animated);
        QFETCH(QVariantMap, arguments);

        // The empty redirect lets each location through, so section pages can be reached without a
        // sign-in state.
        Router router(appRoutes(), {});
        router.go(location);
        // The "::" is needed because QFETCH has declared a local variable called stacks, which
        // hides the function.
        QCOMPARE(::stacks(router), stacks);
        RoutePage *top = router.topPage();
        QCOMPARE(top->page().fileName(), page + ".qml");
        QCOMPARE(top->animated(), animated);
        QCOMPARE(top->arguments(), arguments);
        // The router reports the location as it was asked for, also with a trailing slash or for
        // an unknown path.
        QCOMPARE(router.location(), location);
    }

    void pathParametersAndExtras()
    {
        Router router(appRoutes(), {});
        router.go("/recents/call/a%20b");
        // Path parameters are percent-decoded as well: "a%20b" is read as "a b".
        QCOMPARE(router.topPage()->pathParameters().value("callId").toString(), QString("a b"));

        router.go("/messages/new", 42);
        QCOMPARE(router.topPage()->arguments().value("phoneNumberId").toLongLong(), 42);
        // The extra is used only when it has a fitting type: the integer 42 is taken over, but the
        // text "42" is not converted and gives 0.
        router.go("/messages/new", QString("42"));
        QCOMPARE(router.topPage()->arguments().value("phoneNumberId").toLongLong(), 0);

        const QVariant conversation = QVariantMap { { "id", 12 } };
        router.go("/messages/timeline/12", conversation);
        QCOMPARE(router.topPage()->arguments().value("conversation"), conversation);
        QCOMPARE(router.topPage()->extra(), conversation);
    }

    void goPushPop()
    {
        Router router(appRoutes(), gateFor(AuthState::unauthenticated()));
        QSignalSpy moved(&router, &Router::locationChanged);
        // The gate turns "/" into "/login" for a signed-out user, so the first entry is already
        // the result of a redirect.
        router.go("/");
        QCOMPARE(stacks(router), QString("/login"));

        router.push("/forgot-password");
        QCOMPARE(stacks(router), QString("/login /forgot-password#"));
        QCOMPARE(router.location(), QString("/forgot-password"));
        QVERIFY(router.canPop());
        router.pop();
        QCOMPARE(stacks(router), QString("/login"));
        QVERIFY(!router.canPop());
        router.pop(); // nothing beneath: stays
        QCOMPARE(stacks(router), QString("/login"));

        // A gated push lands where the gate says.
        router.push("/phone");
        // The gated push adds a second login page with a serial of its own rather than reusing the
        // one beneath, which keeps the two keys distinct.
        QCOMPARE(stacks(router), QString("/login /login#"));
        QCOMPARE(moved.count(), 3); // /login, /forgot-password, /login again; the gated push stays on /login
    }

    // Signed out, the signed-in shell and its phone page load ahead; once the shell shows, the
    // call pages do, which a call opens at any moment; a page above the shell loads nothing.
    void pagesAheadAreTheShellThenTheCallPages_data()
    {
        QTest::addColumn<bool>("signedInUser");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("ahead");
        const QStringList shell { "AppShell", "PhoneScreen" };
        const QStringList calls { "ActiveCallScreen", "IncomingCallScreen" };
        QTest::newRow("sign-in") << false << "/login" << shell;
        QTest::newRow("forgot password") << false << "/forgot-password" << shell;
        QTest::newRow("phone") << true << "/phone" << calls;
        QTest::newRow("settings") << true << "/settings/profile" << calls;
        // Opened with go, the call page has no shell beneath it, so the shell pages are the ones
        // to load ahead, just as on the sign-in pages.
        QTest::newRow("call") << true << "/call" << shell;
    }
    void pagesAheadAreTheShellThenTheCallPages()
    {
        QFETCH(bool, signedInUser);
        QFETCH(QString, location);
        QFETCH(QStringList, ahead);
        Router router(appRoutes(), gateFor(signedInUser ? signedIn() : AuthState::unauthenticated()));
        router.go(location);
        QStringList names;
        // Cuts the four characters of ".qml", so "PhoneScreen.qml" is compared as "PhoneScreen".
        // The order of the list counts too.
        for (const QUrl &page : router.pagesAhead())
            names << page.fileName().chopped(4);
        QCOMPARE(names, ahead);
    }
    void aCallAboveTheShellLoadsNothingAhead()
    {
        Router router(appRoutes(), gateFor(signedIn()));
        router.go("/phone");
        router.push("/call");
        // With push the shell stays beneath the call page, so it is already there and nothing
        // remains to load; the "call" row above uses go and gets a different answer.
        QCOMPARE(stacks(router), QString("shell /call#"));
        QVERIFY(router.pagesAhead().isEmpty());
    }

    void shellNavigation()
    {
        Router router(appRoutes(), gateFor(signedIn()));
        router.go("/");
        QCOMPARE(stacks(router), QString("shell | /phone"));
        // A QPointer turns null when its object is deleted. It serves both to show that the same
        // shell page is kept and, further down, that it is really destroyed.
        QPointer<RoutePage> shell = router.pages()->top();

        // Between sections the shell page is kept and its navigator's pages replaced.
        router.go("/settings");
        QCOMPARE(stacks(router), QString("shell | /settings"));
        QCOMPARE(router.pages()->top(), shell.data());

        router.push("/settings/profile");
        QCOMPARE(stacks(router), QString("shell | /settings /settings/profile#"));
        router.pop();
        QCOMPARE(stacks(router), QString("shell | /settings"));

        // A pushed call page keeps the shell beneath; going back shows it again.
        router.push("/call");
        QCOMPARE(stacks(router), QString("shell /call#"));
        router.pop();
        QCOMPARE(stacks(router), QString("shell | /settings"));
        QCOMPARE(router.pages()->top(), shell.data());

        // Going to a call page replaces the shell; the next section path builds a new one.
        router.go("/call");
        QCOMPARE(stacks(router), QString("/call"));
        // The replaced page need not be gone as soon as go returns. The macro keeps processing
        // events for up to a second, which gives a deferred deletion the chance to run.
        QTRY_VERIFY_WITH_TIMEOUT(shell.isNull(), 1000);
        router.go("/phone");
        QCOMPARE(stacks(router), QString("shell | /phone"));
    }

    void keptPageTakesNewValues()
    {
        Router router(appRoutes(), {});
        router.go("/reset-password?token=a&email=x");
        QPointer<RoutePage> page = router.topPage();
        QSignalSpy changed(page.data(), &RoutePage::changed);
        router.go("/reset-password?token=b&email=y");
        // Only the query differs, so the page object is kept and updated in place. Two arguments
        // change, but changed is emitted once for both.
        QCOMPARE(router.topPage(), page.data());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(page->arguments().value("token").toString(), QString("b"));
    }

    void redirectsThatDoNotSettleShowTheErrorPage()
    {
        int calls = 0;
        Router looping(appRoutes(), [&calls](const QString &location) -> std::optional<QString> {
            ++calls;
            // Each answer is a new location, "/ax", then "/axx" and so on, so the chain can end
            // only at the router's limit.
            return location + QStringLiteral("x");
        });
        looping.go("/a");
        QCOMPARE(stacks(looping), QString("error"));
        // The message names the location first asked for, not the last one in the chain.
        QCOMPARE(looping.topPage()->arguments().value("message").toString(), QString("Page not found: /a"));
        // One call for the original location plus one for each redirect that is followed up to the
        // limit.
        QCOMPARE(calls, Router::redirectLimit + 1);

        // Here the locations repeat, from /phone to /login and back. Both exist as routes, yet
        // neither is shown, because the redirect never leaves one in place.
        Router pingPong(appRoutes(), [](const QString &location) -> std::optional<QString> {
            return location == "/login" ? QStringLiteral("/phone") : QStringLiteral("/login");
        });
        pingPong.go("/phone");
        QCOMPARE(stacks(pingPong), QString("error"));
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "test_router.moc"
