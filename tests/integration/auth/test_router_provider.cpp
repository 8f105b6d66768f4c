#include "auth_fixture.h"

#include "core/routing/page_stack.h"
#include "core/routing/route_page.h"
#include "core/routing/router.h"
#include "features/app_shell/router/app_router.h"

#include <QPointer>
#include <QSignalSpy>

using namespace olvex;
using namespace olvex::standin;
using namespace olvex::testing;

class TestRouterProvider : public QObject {
    Q_OBJECT
private slots:
    // Every change of the sign-in state builds a new router that starts at "/" and passes the gate.
    void followsTheSignInState()
    {
        AuthFixture f;
        f.storeSession();
        AppRouter &app = f.container->read(routerProvider);
        QCOMPARE(app.router()->location(), QString("/")); // the splash while the session is checked
        app.router()->go("/messages");
        QCOMPARE(app.router()->location(), QString("/"));
        app.router()->go("/reset-password?token=a&email=b");
        QCOMPARE(app.router()->location(), QString("/reset-password?token=a&email=b"));

        QTRY_COMPARE_WITH_TIMEOUT(app.router()->location(), QString("/phone"), 5000);
        AuthController &auth = f.container->read(authControllerProvider);

        // Replacing the user with an equal record keeps the router and the page.
        app.router()->push("/settings/profile");
        QPointer<Router> before = app.router();
        auth.updateUser(*auth.state().user);
        QCOMPARE(app.router(), before.data());
        QCOMPARE(app.router()->location(), QString("/settings/profile"));

        // A changed record (an uploaded photo) re-enters at "/" and lands on the phone page.
        User changed = *auth.state().user;
        changed.avatarUrl = QStringLiteral("/storage/avatars/1.png");
        auth.updateUser(changed);
        QVERIFY(app.router() != before.data());
        QCOMPARE(app.router()->location(), QString("/phone"));
        QTRY_VERIFY_WITH_TIMEOUT(before.isNull(), 1000);

        // Sign-out shows the sign-in page at once (state loading), and stays there.
        QStringList locations;
        connect(&app, &AppRouter::routerChanged, this, [&] { locations << app.router()->location(); });
        QVERIFY(!failureIn(auth.logout()));
        QCOMPARE(locations, (QStringList { "/login", "/login" }));
    }

    void failedSignInStaysOnTheSignInPage()
    {
        AuthFixture f;
        AppRouter &app = f.container->read(routerProvider);
        AuthController &auth = f.settledController();
        QCOMPARE(app.router()->location(), QString("/login"));
        QPointer<RoutePage> login = app.pages()->top();
        QPointer<Router> first = app.router();
        failureIn(auth.login(alexEmail, "wrong"));
        QCOMPARE(auth.state().kind, AuthKind::Error);
        QCOMPARE(app.router()->location(), QString("/login"));
        // A new router, but the root navigator keeps the sign-in page (and what was typed in it).
        QVERIFY(app.router() != first.data());
        QCOMPARE(app.pages()->top(), login.data());
        QCOMPARE(login->router(), app.router());
        failureIn(auth.login(alexEmail, alexPassword));
        QCOMPARE(app.router()->location(), QString("/phone"));
    }
};

QTEST_GUILESS_MAIN(TestRouterProvider)
#include "test_router_provider.moc"
