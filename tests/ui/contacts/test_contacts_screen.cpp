/*
 * Drives the contacts screen inside the routed application by clicking named items, then checks
 * both what is shown and which requests the fixture's server recorded. Each test creates its
 * fixture first and a ContactsWindow on top of it, because the window keeps a reference to the
 * fixture and reads the router and providers from its container. The first test also registers the
 * SIP engine with peers that are started once for the class; the others need only a stored
 * session. Screenshots are taken along the way, after short waits that let the sheets come to
 * rest.
 */
#include <olvex/test/signed_in_engine.h>

#include "core/network/api_endpoints.h"
#include "core/routing/router.h"
#include "features/app_shell/router/app_router.h"
#include "features/contacts/presentation/contact_action_sheet.h"
#include "features/contacts/presentation/providers/contact_form_notifier.h"
#include "features/contacts/presentation/providers/contacts_providers.h"
#include "shared/theme/theme_mode_controller.h"

#include <olvex/test/call_peers.h>

#include <algorithm>
#include <olvex/test/quick_window.h>

#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

using namespace olvex;
using namespace olvex::testing;

namespace {

// The signed-in application with the contacts screen on "/contacts", with the real engine registered on
// Kamailio.
struct ContactsWindow : QuickWindow {
    // Held by reference, so the fixture must be declared before the window and outlive it.
    AuthFixture &fixture;

    // The Loader creates the screen when the route enters "/contacts" and destroys it when the
    // route leaves, so anything the screen keeps in itself is lost in between. The null check
    // covers the time before the router exists.
    ContactsWindow(AuthFixture &f, QSize size = QSize(900, 900))
        : QuickWindow(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.AppShell
            import Olvex.Contacts
            ApplicationWindow {
                visible: true
                RoutedContent { anchors.fill: parent }
                // The desktop workspace shows panes of its own at "/contacts"; the contacts
                // screen is shown over them here, on the same route.
                Loader {
                    anchors.fill: parent
                    active: AppRouter.router !== null && AppRouter.router.location.startsWith("/contacts")
                    sourceComponent: ContactsScreen {}
                }
            })",
            size)
        , fixture(f)
    {
        // OLVEX_DARK=1 shows every screen in the dark theme (for looking at it).
        if (qEnvironmentVariableIsSet("OLVEX_DARK"))
            f.container->read(themeModeProvider).setSystemDark(true);
    }
    Router &router() { return *fixture.container->read(routerProvider).router(); }
    // Signed in on "/phone", then the contacts screen with its first page listed.
    bool openContacts()
    {
        // Lets sign-in settle on its own start page before navigating. A timeout is returned as
        // false, not reported here, so callers wrap the call in QVERIFY.
        if (!QTest::qWaitFor([this] { return router().location() == QLatin1String("/phone"); }, 5000))
            return false;
        router().go("/contacts");
        return waitFor("contactRowName");
    }
    // Reads the live items again on each call, which lets the QTRY macros poll it. The result is
    // empty while no row exists, so check that before taking first().
    QStringList rowNames() const
    {
        QStringList names;
        for (QQuickItem *item : findAll("contactRowName"))
            names.append(item->property("text").toString());
        return names;
    }
    void shot(const QString &name)
    {
        // The suffix keeps a dark run from overwriting the pictures of a light one.
        saveShot(name + (qEnvironmentVariableIsSet("OLVEX_DARK") ? "-dark" : "-light"));
    }
};

} // namespace

class TestContactsScreen : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        const QString error = m_peers.start();
        // A failure here makes Qt Test skip all test functions, including those that place no
        // call.
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void searchOpenCallAndCreate()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl(), 440);
        ContactsWindow w(f);
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/phone"), 5000);
        auto &sip = f.container->read(sipControllerProvider);
        // The engine may already have registered by itself after sign-in; it is started only if it
        // has not. The call further down depends on the registration.
        if (sip.state().status != SipConnectionStatus::Registered)
            sip.startInitialize();
        QTRY_COMPARE_WITH_TIMEOUT(sip.state().status, SipConnectionStatus::Registered, 10000);

        w.router().go("/contacts");
        QVERIFY(w.waitFor("contactRowName"));
        // The workspace's own contacts pane lies beneath and asks for its page too.
        const auto lists = f.server.requests("GET", ApiEndpoints::contacts);
        // Looks for the request anywhere in the list, since the order of the two panes' requests
        // is not fixed.
        QVERIFY(std::any_of(lists.begin(), lists.end(),
            [](const auto &r) { return r.rawQuery == QLatin1String("per_page=50"); }));
        QCOMPARE(w.rowNames().first(), QString("Ann Abbott"));
        w.shot("contacts-all");

        // Search: Enter keeps the blanks, "Search" trims them.
        QVERIFY(w.click("contactsSearchButton"));
        QVERIFY(w.waitFor("searchField"));
        QVERIFY(w.type("searchField", " Rosa "));
        QVERIFY(w.click("searchGo"));
        QVERIFY(w.waitUntilGone("searchField"));
        // The size is tested first because first() must not be called on an empty list while the
        // results are loading.
        QTRY_VERIFY(w.rowNames().size() > 0 && w.rowNames().first().startsWith("Rosa"));
        // The blanks typed around the name must be gone from the query, and the page size must
        // still be sent with the search.
        QCOMPARE(f.server.requests("GET", ApiEndpoints::contacts).last().rawQuery,
            QString("search=Rosa&per_page=50"));

        // Open the first row; call it from the sheet: the engine places the call.
        QVERIFY(w.clickItem(w.findAll("contactRowName").first()));
        QVERIFY(w.waitFor("detailName"));
        const QString name = w.text("detailName");
        QVERIFY(name.startsWith("Rosa"));
        QTest::qWait(300);
        w.shot("contacts-detail");
        // Read while the sheet is still open; it is compared with the number of the session after
        // the route has changed to the call page.
        const QString number = w.text("detailPhoneValue");
        QVERIFY(w.click("detailCallButton"));
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/call"), 10000);
        QVERIFY(sip.state().currentSession);
        QCOMPARE(sip.state().currentSession->remoteNumber, number);
        // Ending the call takes three steps in order: hang up, wait until the session is gone,
        // then wait for the route to change. Navigating earlier would compete with the call page's
        // own move to "/phone".
        sip.hangup("test");
        QTRY_VERIFY_WITH_TIMEOUT(!sip.state().currentSession, 10000);
        // The call page leaves for "/phone" by itself once its call is gone.
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/phone"), 10000);

        // Create from the form: blanks are refused, then the contact is stored and listed.
        // The screen starts afresh after the call page: no search, and a list that does not filter.
        w.router().go("/contacts");
        QVERIFY(w.waitFor("contactsAddButton"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !w.rowNames().isEmpty() && w.rowNames().first() == QString("Ann Abbott"), 5000);
        QTest::qWait(500); // the shell starts again after the call page
        QVERIFY(w.click("contactsAddButton"));
        QVERIFY(w.waitFor("formSubmit"));
        QCOMPARE(w.text("formTitle"), QString("New Contact"));
        QVERIFY(w.type("formFirstName", "   "));
        QVERIFY(w.click("formSubmit"));
        // Three blanks count as an empty name. Once the first error is visible the phone error is
        // read without waiting, as one submit checks both fields.
        QTRY_COMPARE(w.property("formFirstName", "errorText").toString(), QString("Required"));
        QCOMPARE(w.property("formPhone", "errorText").toString(), QString("Required"));
        QTest::qWait(300);
        w.shot("contacts-form");
        // The refusal happens in the form itself, so nothing may have reached the server.
        QCOMPARE(f.server.requests("POST", ApiEndpoints::contacts).size(), 0);
        QVERIFY(w.type("formFirstName", "Aaron"));
        QVERIFY(w.type("formPhone", "+15550142"));
        // Address and notes take several lines: two and three shown.
        QCOMPARE(w.property("formAddress", "lines").toInt(), 2);
        QCOMPARE(w.property("formNotes", "lines").toInt(), 3);
        // Compares rendered heights too: three lines are taller than two, and two are taller than
        // the single-line mobile field.
        QVERIFY(w.find("formNotes")->height() > w.find("formAddress")->height());
        QVERIFY(w.find("formAddress")->height() > w.find("formMobile")->height());
        QVERIFY(w.type("formAddressInput", "1 Main St"));
        // Return must add a line here and not submit the form. The following characters go to the
        // window, so they land in whichever item has the focus, which must still be the address;
        // the stored value is then "1 Main St\nSpringfield".
        w.key(Qt::Key_Return);
        for (const char c : QByteArray("Springfield"))
            QTest::keyClick(w.window, c);
        // Counted before submitting, so that a later fetch can be recognised as growth over this
        // number.
        const auto listed = f.server.requests("GET", ApiEndpoints::contacts).size();
        QVERIFY(w.click("formSubmit"));
        QTRY_COMPARE_WITH_TIMEOUT(w.messageBarText(), QString("Contact created"), 5000);
        const QJsonObject body = f.server.requests("POST", ApiEndpoints::contacts).first().json();
        QCOMPARE(body.value("first_name").toString(), QString("Aaron"));
        // The key must be present with a JSON null. A missing key would be undefined, for which
        // isNull() is false, and an empty string would fail as well.
        QVERIFY(body.value("last_name").isNull());
        QCOMPARE(body.value("address").toString(), QString("1 Main St\nSpringfield"));
        // The list on screen fetches again.
        QTRY_VERIFY_WITH_TIMEOUT(f.server.requests("GET", ApiEndpoints::contacts).size() > listed, 5000);
    }

    void tabsShowTeamFavoritesAndRecent()
    {
        AuthFixture f;
        f.storeSession();
        ContactsWindow w(f);
        QVERIFY(w.openContacts());

        QVERIFY(w.click("tabExtensions"));
        QVERIFY(w.waitFor("teamRowName"));
        QCOMPARE(w.text("teamHeader"), QString("6 of 8 online"));
        QStringList names;
        for (QQuickItem *item : w.findAll("teamRowName"))
            names.append(item->property("text").toString());
        // Order matters as well as content. The names form two runs, each sorted with capitals
        // before small letters: six names ending with "dana whitfield", then "Casey Ortiz" and
        // "Unknown". The total of eight agrees with the header.
        QCOMPARE(names,
            QStringList({ "Front Desk", "Jordan Kim", "Morgan Blake", "Riley Fox", "Sam Lee",
                "dana whitfield", "Casey Ortiz", "Unknown" }));
        QTest::qWait(300);
        w.shot("contacts-extensions");
        // Index 2 is "Morgan Blake" in the list just checked; the status expected below belongs to
        // that entry.
        QVERIFY(w.clickItem(w.findAll("teamRowName").at(2)));
        QVERIFY(w.waitFor("colleagueName"));
        QCOMPARE(w.text("colleagueStatus"), QString("On a Call"));
        QTest::qWait(300);
        w.shot("contacts-colleague");
        w.key(Qt::Key_Escape);
        QVERIFY(w.waitUntilGone("colleagueName"));

        QVERIFY(w.click("tabFavorites"));
        QTRY_VERIFY(w.rowNames().size() > 0);
        w.shot("contacts-favorites");
        QVERIFY(w.click("tabRecent"));
        QTRY_COMPARE(w.rowNames().size(), 3);
        w.shot("contacts-recent");

        // A failed load shows the error and "Retry" loads again.
        f.server.injectFault(
            { .method = "GET", .path = ApiEndpoints::presenceTeam, .status = 500, .times = -1 });
        // The team was loaded earlier in this test, so it is invalidated to force a new request,
        // which then meets the fault. The fault has to be in place before this line.
        f.container->read(teamPresenceProvider).invalidateAll();
        QVERIFY(w.click("tabExtensions"));
        QVERIFY(w.waitFor("errorStateText"));
        // Must come before the click on "Retry", or the second load would fail like the first.
        f.server.clearFaults();
        QVERIFY(w.click("retryButton"));
        QVERIFY(w.waitFor("teamRowName"));

        // The sheet other screens open: a contact by id, read-only.
        QVERIFY(w.click("tabAll"));
        QVERIFY(w.waitFor("contactRowName"));
        // Opens the sheet without a row being clicked; the tab bar only serves as the item to open
        // it from. Id 1001 is Ann Abbott in the server's data.
        ContactActionSheet::contactDetail(w.find("contactsTabs"), 1001);
        QVERIFY(w.waitFor("detailClose"));
        QCOMPARE(w.text("detailName"), QString("Ann Abbott"));
        QVERIFY(w.click("detailClose"));
        QVERIFY(w.waitUntilGone("detailClose"));
    }

    // A failed change keeps the sheet as it was and tells why in the message bar.
    void failedChangeShowsMessageBar_data()
    {
        // The row names are more than labels: the test picks its steps by them and adds them to
        // the screenshot name. A name other than "favorite" or "delete" takes the update path.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("route");
        QTest::newRow("favorite") << QByteArray("POST") << QString("/api/v1/mobile/contacts/{id}/favorite");
        QTest::newRow("delete") << QByteArray("DELETE") << QString("/api/v1/mobile/contacts/{id}");
        QTest::newRow("update") << QByteArray("PUT") << QString("/api/v1/mobile/contacts/{id}");
    }
    void failedChangeShowsMessageBar()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, route);
        const QByteArray change = QTest::currentDataTag();
        AuthFixture f;
        f.storeSession();
        ContactsWindow w(f);
        QVERIFY(w.openContacts());
        QVERIFY(w.clickItem(w.findAll("contactRowName").first()));
        QVERIFY(w.waitFor("detailName"));
        const QString name = w.text("detailName");
        // Name and star are noted before the change, to prove afterwards that neither was altered
        // by the failed request.
        const QString star = w.property("detailFavorite", "iconName").toString();
        // Injected only after the list and the sheet have loaded, so just the change itself fails.
        f.server.injectFault({ .method = method, .path = route, .status = 500 });

        if (change == "favorite") {
            QVERIFY(w.click("detailFavoriteButton"));
        } else if (change == "delete") {
            QVERIFY(w.click("detailDelete"));
            // Deleting asks first; the request is sent from the confirmation, not from the button
            // in the sheet.
            QVERIFY(w.waitFor("deleteConfirm"));
            QVERIFY(w.click("deleteConfirm"));
        } else {
            QVERIFY(w.click("detailEdit"));
            QVERIFY(w.waitFor("formSubmit"));
            QVERIFY(w.type("formJobTitle", "Lead"));
            QVERIFY(w.click("formSubmit"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.messageBarText().contains("Injected failure"), 5000);
        // The bar must show exactly the error text held by the form provider, for all three kinds
        // of change.
        QCOMPARE(w.messageBarText(), f.container->read(contactFormProvider).state().errorText());
        QTest::qWait(300);
        w.shot("contacts-failed-" + change);

        // A failed update leaves the form open with the typed text and repeats the error inside
        // it. The other two changes start from the detail sheet, which must still show the old
        // name and star, with its delete button enabled again.
        if (change == "update") {
            QCOMPARE(w.text("formTitle"), QString("Edit Contact"));
            // The form holds the first name alone while the sheet showed the full name, hence the
            // prefix comparison.
            QVERIFY(name.startsWith(w.text("formFirstName")));
            QVERIFY(w.text("formJobTitle").contains("Lead"));
            QCOMPARE(w.text("formError"), w.messageBarText());
        } else {
            QCOMPARE(w.text("detailName"), name);
            QCOMPARE(w.property("detailFavorite", "iconName").toString(), star);
            QVERIFY(w.find("detailDelete")->isEnabled());
        }
    }

    // Sheets with a height of their own open at it; the handle drags them between 50 and 95 %
    // of the window, and letting go far below that closes them.
    void sheetHandleDragsBetweenLimits_data()
    {
        // The height at which each sheet opens, as a fraction of the window height. The row names
        // select the way the sheet is opened, and the last one is the fallback branch.
        QTest::addColumn<double>("opensAt");
        QTest::newRow("contact by id") << 0.7;
        QTest::newRow("short form") << 0.85;
        QTest::newRow("screen form") << 0.9;
    }
    void sheetHandleDragsBetweenLimits()
    {
        QFETCH(double, opensAt);
        const QByteArray sheet = QTest::currentDataTag();
        AuthFixture f;
        f.storeSession();
        ContactsWindow w(f);
        QVERIFY(w.openContacts());
        if (sheet == "contact by id")
            ContactActionSheet::contactDetail(w.find("contactsTabs"), 1001);
        else if (sheet == "short form")
            ContactActionSheet::createForm(
                w.find("contactsTabs"), QString("Mary Ann Smith"), {}, QString("+15550100"));
        else
            QVERIFY(w.click("contactsAddButton"));
        QVERIFY(w.waitFor("sheetHandle"));
        const double window = w.window->height();
        // Looks the item up on each call, so the polling below follows the sheet while it moves.
        // Rounding makes the fractions comparable as whole pixels: in a window 900 high, 0.7 is
        // 630 and 0.85 is 765.
        const auto height = [&] { return qRound(w.find("sheetBackground")->height()); };
        QTRY_COMPARE(height(), qRound(window * opensAt));
        QTest::qWait(300);
        w.shot("contacts-sheet-" + QString(sheet).replace(' ', '-'));

        // Drags the centre of the handle by the difference of two sheet heights, given as
        // fractions of the window. A taller sheet means moving up, so going from 0.7 to 1.0 in a
        // window 900 high gives a dy of -270. The way is split into ten moves, here 27 pixels
        // each, so the sheet sees a gradual drag instead of one jump.
        const auto drag = [&](double from, double to) {
            QQuickItem *handle = w.find("sheetHandle");
            const QPoint start
                = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
            const int dy = qRound((from - to) * window);
            QTest::mousePress(w.window, Qt::LeftButton, {}, start);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(w.window, start + QPoint(0, dy * step / 10));
            QTest::mouseRelease(w.window, Qt::LeftButton, {}, start + QPoint(0, dy));
        };
        // Each drag starts from the height the previous one left, so the order is fixed and the
        // waits between them are needed. Asking for the full height stops at 95 %, which is 855 of
        // 900.
        drag(opensAt, 1.0);
        QTRY_COMPARE(height(), qRound(window * 0.95));
        // Released at 40 %, a little under the lower limit, the sheet returns to 50 % and stays
        // open; released at 10 % further down, it closes.
        drag(0.95, 0.4);
        QTRY_COMPARE(height(), qRound(window * 0.5));
        QVERIFY(w.find("sheetHandle"));
        drag(0.5, 0.1);
        QVERIFY(w.waitUntilGone("sheetHandle"));
    }

    // Goes through the list, the form and the detail sheet in a window of 400 by 300, where each
    // item that is clicked must still be reachable.
    void minimumWindow()
    {
        AuthFixture f;
        f.storeSession();
        ContactsWindow w(f, QSize(400, 300));
        QVERIFY(w.openContacts());
        QTest::qWait(300);
        w.shot("contacts-minimum");
        QVERIFY(w.click("contactsAddButton"));
        QVERIFY(w.waitFor("formSubmit"));
        QTest::qWait(300);
        w.shot("contacts-form-minimum");
        // The form must be gone before a row is clicked, since it lies over the list.
        w.key(Qt::Key_Escape);
        QVERIFY(w.waitUntilGone("formSubmit"));
        QVERIFY(w.clickItem(w.findAll("contactRowName").first()));
        QVERIFY(w.waitFor("detailName"));
        QTest::qWait(300);
        w.shot("contacts-detail-minimum");
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestContactsScreen)
#include "test_contacts_screen.moc"
