/*
 * Takes one navigation object through the life of a router: refused before any is attached,
 * forwarded while one is, not ready again once it is detached. The key is state shared between the
 * test and the navigation object.
 */
#include "features/notifications/services/root_navigation.h"

#include "core/routing/navigator_key.h"
#include "core/routing/router.h"
#include "features/app_shell/router/app_routes.h"

#include <QTest>

using namespace olvex;

// Notification taps reach the router through the root navigator key, and wait while no
// root navigator is on screen.
class TestRootNavigation : public QObject {
    Q_OBJECT
private slots:
    void followsTheAttachedRouter_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("conversation") << "/messages/timeline/40";
        QTest::newRow("missed calls") << "/recents";
    }

    void followsTheAttachedRouter()
    {
        QFETCH(QString, route);
        RouterRootNavigation navigation;
        QVERIFY(!navigation.isReady());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, navigation.go(route));

        Router router(appRoutes(), {});
        // Neither row uses /phone, so the final location can only come from the navigation call.
        router.go(QStringLiteral("/phone"));
        rootNavigatorKey().attach(&router);
        QVERIFY(navigation.isReady());
        navigation.go(route);
        QCOMPARE(router.location(), route);

        // The next row starts by requiring an empty key.
        rootNavigatorKey().detach(&router);
        QVERIFY(!navigation.isReady());
    }
};

QTEST_GUILESS_MAIN(TestRootNavigation)
#include "test_root_navigation.moc"
