#include "shell_fixture.h"

#include "core/utils/dialpad_utils.h"
#include "features/app_shell/router/app_router.h"
#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "shared/layout/compact_view_notifier.h"
#include "shared/theme/theme_mode_controller.h"

#include <olvex/test/memory_platform.h>
#include <olvex/test/settle.h>
#include <olvex/test/stall_watchdog.h>
#include <qt_window_manager.h>
#include <settings_preferences.h>

#include <QBuffer>
#include <QImage>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

// The workspace panes use these.

using namespace olvex;
using namespace olvex::testing;

namespace {

const QString telephonyConfig = QStringLiteral("/api/v1/mobile/telephony/config");
// Sam's (demo user 2's) one conversation, on his line 11.
constexpr qint64 samsConversation = 907;
// A freeze the user takes for a hang. The smoothness target, 50 ms, holds in a real X window
// (bench_sign_in checks it); here the software renderer draws on this thread, and the first frames
// of the signed-in shell and of the call page take it to about 85 ms.
constexpr std::chrono::milliseconds hang { 150 };

// The real window manager on the test's window, counting the times it is asked for attention.
class WatchedWindowManager : public plugins::QtWindowManager {
public:
    int attentionAsked = 0;
    void requestAttention() override
    {
        ++attentionAsked;
        QtWindowManager::requestAttention();
    }
};

// Whether the top bar's avatar circle named `name` shows the photo rather than the initials.
bool showsPhoto(QuickWindow &w, const QString &name)
{
    QQuickItem *circle = w.find(name);
    auto *photo = circle ? circle->findChild<QQuickItem *>(QStringLiteral("avatarPhoto")) : nullptr;
    auto *initials = circle ? circle->findChild<QQuickItem *>(QStringLiteral("avatarInitials")) : nullptr;
    return photo && initials && photo->isVisible() && !initials->isVisible();
}

// Signs out from the user menu and in again as Sam (demo user 2), up to his dial card.
bool signOutAndInAsSam(QuickWindow &d)
{
    return d.click("userMenuButton") && d.waitFor("userMenuSignOut") && d.click("userMenuSignOut")
        && d.waitFor("emailField") && d.type("emailField", "sam.lee@olvex.test")
        && d.type("passwordField", "harbor-demo-2") && d.click("signInButton")
        && d.waitFor("dialerCard", 10000);
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool shown(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.01)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

// Something the user presses, picks or types into.
bool interactive(const QQuickItem *item)
{
    if (!item->isEnabled())
        return false;
    for (const char *kind :
        { "QQuickAbstractButton", "QQuickComboBox", "QQuickTextInput", "QQuickTextEdit", "QQuickSlider" }) {
        if (item->inherits(kind))
            return true;
    }
    return item->inherits("QQuickMouseArea") && item->acceptedMouseButtons() != Qt::NoButton;
}

// Whether the rectangle can be seen whole: inside the window and every clipping item above it,
// where a scrolling area above it counts as bringing it into view when the area can scroll.
bool reachable(const QQuickItem *item, const QRectF &rect, const QRectF &window)
{
    for (const QQuickItem *a = item->parentItem(); a; a = a->parentItem()) {
        if (a->inherits("QQuickFlickable")) {
            const QRectF view = sceneRect(a);
            const bool scrollsDown = a->property("contentHeight").toReal() > a->height() + 1;
            const bool scrollsAcross = a->property("contentWidth").toReal() > a->width() + 1;
            const bool fitsDown = rect.top() >= view.top() - 1 && rect.bottom() <= view.bottom() + 1;
            const bool fitsAcross = rect.left() >= view.left() - 1 && rect.right() <= view.right() + 1;
            if ((!fitsDown && !scrollsDown) || (!fitsAcross && !scrollsAcross))
                return false;
            // In view once scrolled there: the area itself must be reachable.
            return reachable(a, view.intersected(window), window) && !view.intersected(window).isEmpty();
        }
        if (a->clip() && !sceneRect(a).adjusted(-1, -1, 1, 1).contains(rect))
            return false;
    }
    return window.adjusted(-1, -1, 1, 1).contains(rect);
}

void collectUnreachable(const QQuickItem *item, const QRectF &window, QStringList &cut)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    if (interactive(item) && shown(item) && !reachable(item, sceneRect(item), window)) {
        const QRectF r = sceneRect(item);
        QString name = item->objectName();
        for (const QQuickItem *p = item->parentItem(); name.isEmpty() && p; p = p->parentItem()) {
            if (!p->objectName().isEmpty())
                name = QStringLiteral("in ") + p->objectName();
        }
        cut << QStringLiteral("%1 (%2) at %3,%4 %5x%6")
                   .arg(name, QString::fromLatin1(item->metaObject()->className()))
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height());
    }
    for (const QQuickItem *child : item->childItems())
        collectUnreachable(child, window, cut);
}

QStringList unreachableControls(QQuickWindow *window)
{
    QStringList cut;
    collectUnreachable(window->contentItem(), QRectF(QPointF(0, 0), QSizeF(window->size())), cut);
    return cut;
}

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

    // From the click on "Sign in" until the dial card can call, the window never freezes: the
    // first sign-in of the run, so the signed-in shell is built for the first time.
    void signingInNeverFreezesTheWindow()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        f.keychain->items.clear(); // signed out: the form shows
        Desktop d(f);
        QVERIFY(d.waitFor("emailField"));
        QVERIFY(d.type("emailField", alexEmail));
        QVERIFY(d.type("passwordField", alexPassword));

        StallWatchdog watchdog(hang);
        QVERIFY(d.click("signInButton"));
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.registered());
        watchdog.stop();
        QVERIFY2(watchdog.stalls().isEmpty(), qPrintable(watchdog.report()));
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
        Phone far(test::KamailioServer::dialableUser().name, 440,
            { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } });
        far.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::dialableUser().password,
            test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(far.service->status() == SipConnectionStatus::Registered, 10000);
        // Calling, talking and hanging up never freeze the window.
        StallWatchdog watchdog(hang);
        QVERIFY(d.click("callButton"));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/call"), 5000);
        QVERIFY(!d.find("dialerCard"));
        QTRY_VERIFY_WITH_TIMEOUT(!far.incoming.isEmpty(), 10000);
        far.service->answer(far.incoming.last().id);
        QTRY_VERIFY_WITH_TIMEOUT(
            f.sip().state().currentSession && f.sip().state().currentSession->status == CallStatus::Active,
            10000);
        QVERIFY(d.waitFor("hangupButton"));
        QVERIFY(d.click("hangupButton"));
        QTRY_VERIFY_WITH_TIMEOUT(far.lastIs(CallStatus::Ended), 10000);

        // Back on "/phone" by itself, in a new shell with an empty dial card.
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 10000);
        QVERIFY(d.waitFor("dialerCard"));
        watchdog.stop();
        QVERIFY2(watchdog.stalls().isEmpty(), qPrintable(watchdog.report()));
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

        // The call history stands beside the dialling panel; a pick replaces the whole number
        // in display form, and calls nobody.
        QQuickItem *history = page.find("phoneHistoryPanel");
        QVERIFY(history);
        QTRY_COMPARE(history->width(), 300.0);
        QVERIFY(!page.find("phoneHistoryPlaceholder"));
        QTRY_VERIFY_WITH_TIMEOUT(!page.findAll("callName").isEmpty(), 5000);
        const CallRecord picked = f.container->read(recentCallsProvider).state().calls.first();
        QVERIFY(page.clickItem(page.find(QStringLiteral("call_") + QString::number(picked.id))));
        QTRY_COMPARE(page.text("phoneNumber"), DialpadUtils::formatUSPhone(picked.effectivePhoneNumber()));
        QVERIFY(!f.sip().state().currentSession);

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

    // Signed out and in as another user in the same run: the caller-ID bar shows that user's
    // line, and calls and texts go out from it.
    void theNextUserCallsAndTextsFromTheirOwnLine()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QTRY_COMPARE_WITH_TIMEOUT(
            d.property("callerIdPicker", "displayText").toString(), QString("(555) 010-8000"), 5000);
        QVERIFY(signOutAndInAsSam(d));
        QTRY_COMPARE_WITH_TIMEOUT(
            d.property("callerIdPicker", "displayText").toString(), QString("(555) 011-1000"), 5000);

        // The call carries Sam's line as its caller ID.
        const QString desk = test::KamailioServer::dialableUser().name;
        Phone far(desk, 440, { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } });
        far.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::dialableUser().password,
            test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(far.service->status() == SipConnectionStatus::Registered, 10000);
        QVERIFY(d.registered());
        d.dial(desk);
        QVERIFY(d.click("callButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!far.incoming.isEmpty(), 10000);
        QCOMPARE(far.incoming.last().remoteNumber, QString("bob"));
        QVERIFY(far.service->currentCall());
        QCOMPARE(far.service->currentCall()->inviteHeader(QStringLiteral("X-Outbound-CallerID")),
            QString("+15550111000"));
        f.sip().hangup(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(far.lastIs(CallStatus::Ended), 10000);

        // So does a text in Sam's conversation.
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 10000);
        d.router().go(QStringLiteral("/messages/timeline/%1").arg(samsConversation));
        QVERIFY(d.waitFor("composerField"));
        QVERIFY(d.type("composerField", "On my way"));
        QVERIFY(d.click("sendButton"));
        const QString sent
            = QStringLiteral("/api/v1/mobile/sms/conversations/%1/messages").arg(samsConversation);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests("POST", sent).size(), 1, 5000);
        QCOMPARE(
            f.server.requests("POST", sent).first().json().value("phone_number_id").toInteger(), qint64(11));
    }

    // The open caller-ID list marks the line the bar shows, also while the pointer rests on
    // another row: on the first opening, after another line was picked, and for the next user.
    void theCallerIdListMarksTheSelectedLine()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QTRY_COMPARE_WITH_TIMEOUT(
            d.property("callerIdPicker", "displayText").toString(), QString("(555) 010-8000"), 5000);
        const auto textOf = [](QQuickItem *row) {
            return row->findChild<QQuickItem *>("callerIdOption")->property("text").toString();
        };
        // The rows of the open list, with the pointer on the first row that is not marked.
        const auto openList = [&]() -> QList<QQuickItem *> {
            QQuickItem *picker = d.find("callerIdPicker");
            QObject *popup = picker->property("popup").value<QObject *>();
            if (!d.clickItem(picker)
                || !QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 3000))
                return {};
            QList<QQuickItem *> rows;
            for (QQuickItem *option : d.findAll("callerIdOption"))
                rows << option->parentItem()->parentItem();
            for (QQuickItem *row : rows) {
                if (textOf(row) != d.property("callerIdPicker", "displayText").toString()) {
                    QTest::mouseMove(
                        d.window, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
                    break;
                }
            }
            QTest::qWait(100);
            return rows;
        };
        const auto marked = [&](const QList<QQuickItem *> &rows) {
            QStringList shown;
            for (QQuickItem *row : rows) {
                const QQuickItem *mark = row->findChild<QQuickItem *>("callerIdSelectedMark");
                if (mark && mark->isVisible())
                    shown << textOf(row);
            }
            return shown;
        };
        const auto closeList = [&d] {
            d.key(Qt::Key_Escape);
            return d.waitUntilGone("callerIdOption");
        };

        QList<QQuickItem *> rows = openList();
        QVERIFY(rows.size() >= 2);
        QCOMPARE(marked(rows), QStringList { "(555) 010-8000" });
        const QString other = textOf(rows.last());
        QVERIFY(d.clickItem(rows.last()));
        QTRY_COMPARE_WITH_TIMEOUT(d.property("callerIdPicker", "displayText").toString(), other, 5000);
        QVERIFY(d.waitUntilGone("callerIdOption"));
        QCOMPARE(marked(openList()), QStringList { other });
        QVERIFY(closeList());

        QVERIFY(signOutAndInAsSam(d));
        QTRY_COMPARE_WITH_TIMEOUT(
            d.property("callerIdPicker", "displayText").toString(), QString("(555) 011-1000"), 5000);
        QCOMPARE(marked(openList()), QStringList { "(555) 011-1000" });
        QVERIFY(closeList());
    }

    // Once every conversation of every line was read, the rail's Messages item has no dot, also
    // when the lines' counts asked for after the first read mark answer late, with what the
    // server counted before the later marks.
    void theMessagesDotGoesWhenEverythingWasRead_data()
    {
        QTest::addColumn<int>("countsLateMs");
        QTest::newRow("counts at once") << 0;
        QTest::newRow("counts late") << 1500;
    }
    void theMessagesDotGoesWhenEverythingWasRead()
    {
        QFETCH(int, countsLateMs);
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QTRY_VERIFY_WITH_TIMEOUT(d.property("railBadge_Messages", "visible").toBool(), 5000);
        QVERIFY(d.click("railItem_Messages"));
        QTest::qWait(500); // the Messages page's own loads are done
        if (countsLateMs > 0)
            f.server.injectFault({ .method = "GET",
                .path = "/api/v1/mobile/sms/phone-numbers",
                .delay = std::chrono::milliseconds(countsLateMs) });
        for (const qint64 unread : { 900, 903, 906 }) {
            d.router().go(QStringLiteral("/messages/timeline/%1").arg(unread));
            const QString read = QStringLiteral("/api/v1/mobile/sms/conversations/%1/read").arg(unread);
            QTRY_COMPARE_WITH_TIMEOUT(f.server.requests("POST", read).size(), 1, 5000);
            QVERIFY(d.waitFor("messageText"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!d.property("railBadge_Messages", "visible").toBool(), 5000);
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

        Phone bob(QStringLiteral("bob"), 440,
            { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } });
        bob.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::user("bob").password,
            test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(bob.service->status() == SipConnectionStatus::Registered, 10000);
        auto call = bob.service->makeCall(QStringLiteral("alice"), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/incoming-call"), 10000);
        f.sip().hangup(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(bob.lastIs(CallStatus::Ended), 10000);
    }

    // A call to a window that is minimised (or behind another) asks the desktop to draw the
    // user to it, once per call; the user's own calls do not.
    void anIncomingCallAsksForTheWindowsAttention()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        auto windows = std::make_shared<WatchedWindowManager>();
        windows->setWindow(d.window);
        f.registry.registerPlugin<platform::WindowManager>(windows);
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.registered());
        d.window->showMinimized();

        Phone bob(QStringLiteral("bob"), 440,
            { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } });
        bob.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::user("bob").password,
            test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(bob.service->status() == SipConnectionStatus::Registered, 10000);
        for (int round = 1; round <= 2; ++round) {
            auto call = bob.service->makeCall(QStringLiteral("alice"), std::nullopt);
            QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/incoming-call"), 10000);
            QCOMPARE(windows->attentionAsked, round);
            QTest::qWait(500); // still ringing: asked once
            QCOMPARE(windows->attentionAsked, round);
            f.sip().hangup(QStringLiteral("test"));
            QTRY_VERIFY_WITH_TIMEOUT(bob.lastIs(CallStatus::Ended), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 5000);
        }

        (void)settle(f.sip().makeCall(QStringLiteral("bob"), std::nullopt));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/call"), 5000);
        QTest::qWait(500);
        QCOMPARE(windows->attentionAsked, 2);
        f.sip().hangup(QStringLiteral("test"));
    }

    // The top bar shows the initials while the user has no photo, and the photo as soon as one
    // has been uploaded, in the chip and in the menu.
    void theTopBarShowsTheUploadedPhoto()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        auto picker = std::make_shared<AnsweringFilePicker>();
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor("#F59E0B"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        picker->answers = { { platform::PickedFile { "me.png", png, png.size() } } };
        f.registry.registerPlugin<platform::FilePicker>(picker);
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.find("userChipAvatar"));
        QCOMPARE(
            d.find("userChipAvatar")->findChild<QQuickItem *>("avatarInitials")->property("text").toString(),
            QString("AM"));
        QVERIFY(!showsPhoto(d, "userChipAvatar"));

        d.router().go("/settings/profile");
        QVERIFY(d.waitFor("avatarButton"));
        QVERIFY(d.click("avatarButton"));
        QTRY_VERIFY_WITH_TIMEOUT(showsPhoto(d, "userChipAvatar"), 5000);
        // Looked up on each try: the top bar moves while the page settles.
        const auto centreColour = [&d] {
            const QQuickItem *chip = d.find("userChipAvatar");
            return d.window->grabWindow().pixelColor(
                chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
        };
        // Scaled, the photo's colour may be a shade off.
        const auto isPhoto = [](QColor c) {
            const QColor photo("#F59E0B");
            return std::abs(c.red() - photo.red()) <= 4 && std::abs(c.green() - photo.green()) <= 4
                && std::abs(c.blue() - photo.blue()) <= 4;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(isPhoto(centreColour()), qPrintable(centreColour().name()), 5000);
        QVERIFY(d.click("userMenuButton"));
        QVERIFY(d.waitFor("userMenuAvatar"));
        QTRY_VERIFY_WITH_TIMEOUT(showsPhoto(d, "userMenuAvatar"), 5000);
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
        for (const char *name :
            { "topBarTitle", "desktopSearchField", "quickDialButton", "compactToggle", "userMenuButton" }) {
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
        QCOMPARE(
            bool(d.find("workspaceDetail")), bool(QTest::currentDataTag() != QByteArray("minimum window")));

        // The quick dial stays inside the window, scrolling when the window is too low for it.
        QVERIFY(d.click("quickDialButton"));
        QVERIFY(d.waitFor("quickDialContent"));
        QQuickItem *popup = d.find("quickDialContent");
        while (popup->parentItem()
            && qstrcmp(popup->parentItem()->metaObject()->className(), "QQuickOverlay") != 0)
            popup = popup->parentItem();
        QVERIFY(window.contains(rect(popup)));
        QVERIFY(window.contains(rect(d.find("quickDialClose"))));
    }

    // In the minimum window the caller-ID list is as wide as its numbers, never as narrow as
    // the squeezed field, and stays inside the window.
    void callerIdListShowsWholeNumbersInTheMinimumWindow()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f, QSize(400, 300));
        QVERIFY(d.waitFor("dialerCard"));
        QTRY_VERIFY_WITH_TIMEOUT(d.find("callerIdPicker"), 5000);
        QQuickItem *picker = d.find("callerIdPicker");
        const int count = picker->property("count").toInt();
        QVERIFY(count >= 2);
        QVERIFY(picker->width() >= 56);
        const auto whole
            = [](const QQuickItem *text) { return text->implicitWidth() <= text->width() + 0.5; };
        // The field itself shows the whole selected number.
        const auto *field = picker->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY(!field->property("text").toString().isEmpty());
        QTRY_VERIFY2(whole(field),
            qPrintable(
                QStringLiteral("%1 in %2").arg(field->implicitWidth()).arg(field->width()))); // once laid out

        QVERIFY(d.clickItem(picker));
        QObject *popup = picker->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        const QList<QQuickItem *> options = d.findAll("callerIdOption");
        QCOMPARE(options.size(), count);
        const QRectF window(QPointF(0, 0), QSizeF(d.window->size()));
        for (const QQuickItem *option : options) {
            const QString shown = QStringLiteral("%1: %2 in %3")
                                      .arg(option->property("text").toString())
                                      .arg(option->implicitWidth())
                                      .arg(option->width());
            QVERIFY2(!option->property("text").toString().isEmpty(), qPrintable(shown));
            QVERIFY2(whole(option), qPrintable(shown));
            QVERIFY2(window.contains(sceneRect(option)), qPrintable(shown));
        }
        const QQuickItem *surface = options.first();
        while (surface && qstrcmp(surface->metaObject()->className(), "QQuickPopupItem") != 0)
            surface = surface->parentItem();
        QVERIFY(surface);
        const QRectF list = sceneRect(surface);
        QVERIFY2(window.contains(list),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(list.x())
                           .arg(list.y())
                           .arg(list.width())
                           .arg(list.height())));
    }

    // At the default and the minimum window every section keeps each control a user can press
    // or type into inside the window, or inside an area that scrolls it into view.
    void everySectionKeepsItsControlsReachable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("section");
        for (const QSize size : { QSize(950, 700), QSize(400, 300) }) {
            for (const char *section :
                { "/phone", "/recents", "/messages", "/contacts", "/voicemail", "/settings" }) {
                const QByteArray tag = QByteArray::number(size.width()) + "x"
                    + QByteArray::number(size.height()) + " " + section;
                QTest::newRow(tag.constData()) << size << QString::fromLatin1(section);
            }
        }
    }
    void everySectionKeepsItsControlsReachable()
    {
        QFETCH(QSize, size);
        QFETCH(QString, section);
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f, size);
        QVERIFY(d.waitFor("dialerCard"));
        if (section != QLatin1String("/phone")) {
            d.router().go(section);
            QTRY_COMPARE(d.router().location(), section);
        }
        QTest::qWait(1500); // the section's data and its layout
        QVERIFY(d.waitFor("rootRouterView"));
        const QStringList cut = unreachableControls(d.window);
        d.saveShot(QStringLiteral("reachable-%1x%2%3")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(QString(section).replace(u'/', u'-')));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
        // At the default size the dial card shows whole, call button and status included.
        if (size == QSize(950, 700) && section == QLatin1String("/phone")) {
            const QRectF window(QPointF(0, 0), QSizeF(size));
            QVERIFY(window.contains(sceneRect(d.find("callButton"))));
            QVERIFY(window.contains(sceneRect(d.find("dialerCard"))));
        }
    }

    // Every kind of popup stands on an opaque surface of the theme and a modal one darkens the
    // window behind it, in both themes and whatever the renderer makes of effects.
    void popupsAreOpaqueInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("surface");
        QTest::newRow("light") << false << QColor("#FFFFFF");
        QTest::newRow("dark") << true << QColor("#1E293B");
    }
    void popupsAreOpaqueInBothThemes()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, surface);
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        f.container->read(themeModeProvider)
            .setMode(dark ? ThemeModeController::Mode::Dark : ThemeModeController::Mode::Light);
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QTRY_VERIFY_WITH_TIMEOUT(d.find("callerIdPicker"), 5000);
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
                && std::abs(a.blue() - b.blue()) <= 4;
        };
        const auto pixel = [&](QPoint at) { return d.grab().pixelColor(at * d.window->devicePixelRatio()); };
        const auto settle = [&] {
            QTest::mouseMove(d.window, QPoint(d.window->width() / 2, d.window->height() - 4));
            QTest::qWait(400); // the opening animations
        };
        const auto popupOf = [](QQuickItem *item) {
            while (item && qstrcmp(item->metaObject()->className(), "QQuickPopupItem") != 0)
                item = item->parentItem();
            return item;
        };

        // The caller-ID list opens over its own field: the field no longer shows through.
        QQuickItem *picker = d.find("callerIdPicker");
        QVERIFY(picker->property("count").toInt() >= 2);
        // The card may still be laid out when the picker appears: the point follows it until drawn.
        const auto fieldPoint = [picker] {
            return picker->mapToScene(QPointF(picker->width() - 60, picker->height() / 2)).toPoint();
        };
        QTRY_VERIFY(!near(pixel(fieldPoint()), surface)); // once the field is drawn
        const QPoint onField = fieldPoint();
        QVERIFY(d.clickItem(picker));
        settle();
        d.key(Qt::Key_Down); // the first row is no longer highlighted: it shows the bare surface
        QTest::qWait(100);
        d.saveShot(QStringLiteral("popup-caller-id-") + QTest::currentDataTag());
        QVERIFY2(near(pixel(onField), surface), qPrintable(pixel(onField).name()));
        d.key(Qt::Key_Escape);
        QTest::qWait(400);

        // The user menu: its edge below the last entry is the surface, not the page.
        QVERIFY(d.click("userMenuButton"));
        QVERIFY(d.waitFor("userMenuSignOut"));
        settle();
        QQuickItem *menu = popupOf(d.find("userMenuSignOut"));
        QVERIFY(menu);
        const QRectF menuRect = menu->mapRectToScene(menu->boundingRect());
        const QPoint menuEdge(int(menuRect.right()) - 8, int(menuRect.bottom()) - 3);
        d.saveShot(QStringLiteral("popup-user-menu-") + QTest::currentDataTag());
        QVERIFY2(near(pixel(menuEdge), surface), qPrintable(pixel(menuEdge).name()));
        d.key(Qt::Key_Escape);
        QVERIFY(d.waitUntilGone("userMenuSignOut"));
        QTest::qWait(400);

        // A modal dialog: the window behind it gets darker, never washed out.
        d.router().go("/settings");
        QVERIFY(d.waitFor("signOutRow"));
        QTest::qWait(300);
        const QPoint corner(4, d.window->height() - 4);
        const QColor before = pixel(corner);
        QObject *dialog = d.window->findChild<QObject *>(QStringLiteral("signOutDialog"));
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QVERIFY(d.waitFor("confirmSignOutButton"));
        settle();
        d.saveShot(QStringLiteral("popup-dialog-") + QTest::currentDataTag());
        const QColor behind = pixel(corner);
        QVERIFY2(behind.lightness() < before.lightness() - 10,
            qPrintable(before.name() + QStringLiteral(" -> ") + behind.name()));
        QQuickItem *box = popupOf(d.find("confirmSignOutButton"));
        QVERIFY(box);
        const QRectF boxRect = box->mapRectToScene(box->boundingRect());
        const QPoint inside(int(boxRect.left()) + 12, int(boxRect.center().y()));
        QVERIFY2(near(pixel(inside), surface), qPrintable(pixel(inside).name()));
    }

    // Pictures of every screen of the shell for a person to look at; only with
    // OLVEX_SCREENSHOT_DIR set (and a real renderer, see the platform notes).
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light-1600") << false << QSize(1600, 1000);
        QTest::newRow("dark-1600") << true << QSize(1600, 1000);
        QTest::newRow("light-950") << false << QSize(950, 700);
        QTest::newRow("dark-950") << true << QSize(950, 700);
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
        f.container->read(themeModeProvider)
            .setMode(dark ? ThemeModeController::Mode::Dark : ThemeModeController::Mode::Light);
        Desktop d(f, size);
        QVERIFY(d.waitFor("dialerCard"));
        d.saveShot(tag + "-phone-not-registered");
        QVERIFY(d.registered());
        QTest::qWait(300);
        d.saveShot(tag + "-phone");
        const auto shot = [&](const QString &name) {
            QTest::mouseMove(d.window, QPoint(d.window->width() / 2, d.window->height() - 2));
            QTest::qWait(500);
            d.saveShot(tag + "-" + name);
        };
        const auto go = [&](const char *path, const char *shown) {
            d.router().go(QString::fromLatin1(path));
            (void)d.waitFor(QString::fromLatin1(shown), 5000);
            shot(QString::fromLatin1(path + 1).replace(u'/', u'-'));
        };
        QTRY_VERIFY_WITH_TIMEOUT(d.find("callerIdPicker"), 5000);
        QVERIFY(d.clickItem(d.find("callerIdPicker")));
        shot("caller-id-list");
        d.key(Qt::Key_Escape);
        // The history panel's voicemail rows carry a menu of their own (where the panel is shown);
        // the list holds rows beyond its view too, so the topmost is pressed.
        if (d.click("panelVoicemailTab") && d.waitFor("voicemailMenuButton", 5000)) {
            QTest::qWait(500); // the tab slides in
            QQuickItem *top = nullptr;
            for (QQuickItem *button : d.findAll("voicemailMenuButton")) {
                if (!top || button->mapToScene(QPointF()).y() < top->mapToScene(QPointF()).y())
                    top = button;
            }
            if (d.clickItem(top) && d.waitFor("menuDelete", 3000)) {
                shot("phone-voicemail-menu");
                d.key(Qt::Key_Escape);
            }
            (void)d.click("panelCallsTab");
        }
        if (d.click("userMenuButton") && d.waitFor("userMenuSignOut", 3000)) {
            shot("user-menu");
            d.key(Qt::Key_Escape);
        }
        go("/recents", "callName");
        if (QQuickItem *call = d.findAll("callName").value(0)) {
            QVERIFY(d.clickItem(call));
            (void)d.waitFor("detailContactButton");
            shot("recents-detail");
            d.key(Qt::Key_Escape);
        }
        go("/messages", "conversationName");
        go("/messages/timeline/900", "messageText");
        go("/messages/new", "smsContactName");
        go("/contacts", "contactRowName");
        if (QQuickItem *contact = d.findAll("contactRowName").value(0)) {
            QVERIFY(d.clickItem(contact));
            (void)d.waitFor("detailName");
            shot("contact-detail");
            d.key(Qt::Key_Escape);
        }
        go("/voicemail", "voicemailName");
        go("/voicemail/725", "speedButton");
        if (d.click("speedButton")) {
            shot("voicemail-speed-menu");
            d.key(Qt::Key_Escape);
        }
        go("/settings", "signOutRow");
        go("/settings/profile", "rootRouterView");
        go("/settings/audio", "rootRouterView");

        // A call to the far end with the dialable number, answered, on its call page.
        Phone far(test::KamailioServer::dialableUser().name, 441,
            { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } });
        far.registerWith(m_peers.kamailio.webSocketUrl(), test::KamailioServer::dialableUser().password,
            test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(far.service->status() == SipConnectionStatus::Registered, 10000);
        (void)settle(f.sip().makeCall(test::KamailioServer::dialableUser().name, std::nullopt));
        d.router().go("/call");
        QTRY_VERIFY_WITH_TIMEOUT(!far.incoming.isEmpty(), 10000);
        far.service->answer(far.incoming.last().id);
        QVERIFY(d.waitFor("hangupButton", 10000));
        shot("call");
        (void)far.service->hangupCurrentCall(200); // the hang-up button may lie below a short window
        QTRY_VERIFY_WITH_TIMEOUT(far.lastIs(CallStatus::Ended), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/phone"), 10000);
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
        // The history panel, where the page is wide enough for it: a row's options.
        if (QTest::qWaitFor([&] { return !page.findAll("callName").isEmpty(); }, 5000)) {
            QQuickItem *row = page.findAll("callName").first();
            const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
            QTest::mousePress(page.window, Qt::LeftButton, {}, centre);
            QTest::qWait(1000);
            QTest::mouseRelease(page.window, Qt::LeftButton, {}, centre);
            if (page.waitFor("optionCall")) {
                QTest::qWait(300);
                page.saveShot(tag + "-phone-page-options");
            }
            if (page.find("optionAddContact")) {
                QVERIFY(page.click("optionAddContact"));
                QVERIFY(page.waitFor("addContactSave"));
                QVERIFY(page.click("addContactSave")); // empty first name: "Required"
                QTest::qWait(300);
                page.saveShot(tag + "-phone-page-add-contact");
            }
        }
        page.window->close();

        // Last, as it ends the session: the sign-out dialog, then the sign-in page.
        d.router().go("/settings");
        QVERIFY(d.waitFor("signOutRow"));
        QObject *dialog = d.window->findChild<QObject *>(QStringLiteral("signOutDialog"));
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QVERIFY(d.waitFor("confirmSignOutButton"));
        shot("sign-out-dialog");
        QVERIFY(d.click("confirmSignOutButton"));
        QTRY_COMPARE_WITH_TIMEOUT(d.router().location(), QString("/login"), 10000);
        shot("sign-in");
    }

    void compactViewIsKeptAcrossARestart()
    {
        // The real preferences file, read again by a fresh store as after a restart.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        const auto stored
            = [&] { return plugins::SettingsPreferences(file).value(CompactViewNotifier::preferenceKey); };
        {
            SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
            f.registry.registerPlugin<platform::Preferences>(
                std::make_shared<plugins::SettingsPreferences>(file));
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
        f.registry.registerPlugin<platform::Preferences>(
            std::make_shared<plugins::SettingsPreferences>(file));
        Desktop d(f, QSize(400, 300));
        QVERIFY(d.waitFor("compactDialer"));
        QVERIFY(d.click("expandButton"));
        QVERIFY(d.waitFor("dialerCard"));
        QCOMPARE(stored(), QVariant(false));
    }
};

QTEST_MAIN(TestDesktopShell)
#include "test_desktop_shell.moc"
