/*
 * Checks the shell's decision rules without a window: which page a call state leads to, how
 * start-up steps overlap, which panes and widths fit a given size, and small text rules such as
 * ids in paths and initials. Most checks are tables: a slot ending in `_data` fills the rows, and
 * the slot of the same name without that ending runs once per row and fetches the columns by name.
 * The controller tests instead hand the shell a Recorder, whose services write what they were
 * asked into lists, so the order of entries is the result. Those tests must let the event loop run
 * between acting and comparing, because start steps sleep on timers and navigation is delivered
 * later.
 */
#include "features/app_shell/presentation/app_shell_controller.h"
#include "features/app_shell/presentation/desktop_frame_model.h"
#include "features/app_shell/presentation/navigation_rail_model.h"
#include "features/app_shell/presentation/shell_navigation.h"
#include "features/app_shell/presentation/top_bar_layout.h"
#include "features/app_shell/presentation/widgets/dial_card_layout.h"
#include "features/app_shell/presentation/widgets/workspace_host_model.h"
#include "features/app_shell/presentation/widgets/workspace_layout.h"
#include "features/messaging/domain/entities/phone_number.h"

#include <olvex/test/settle.h>

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace olvex;
using namespace std::chrono_literals;

// Test tables move their values through Qt's meta-type system, so the types used as columns are
// declared to it here. The macro specialises a Qt template and must stay at global scope, ahead of
// the first `addColumn` or `QFETCH` that uses the type.
Q_DECLARE_METATYPE(std::optional<SipState>)
Q_DECLARE_METATYPE(ShellTarget)

namespace {

// A registered line with at most one call. `state({})` means no call: the empty braces make an
// empty optional, not a default CallSession.
SipState state(std::optional<CallSession> session, bool answering = false)
{
    SipState s;
    s.status = SipConnectionStatus::Registered;
    s.currentSession = std::move(session);
    s.isAnswering = answering;
    return s;
}

// A call page telling why `ended` ended.
SipState telling(std::optional<CallSession> current, CallSession ended)
{
    // Built on `state()`, so nothing is being answered. The two arguments are independent: the
    // ended call may still be the current session, as in `telling(busy, busy)`, or the session may
    // already be cleared, as in `telling({}, busy)`.
    SipState s = state(std::move(current));
    s.endedCall = std::move(ended);
    return s;
}

// Sets just the three fields these tests vary; the rest keep their defaults. The id tells two
// calls apart, so rows about "the same call" must repeat it.
CallSession session(const char *id, CallDirection direction, CallStatus status)
{
    CallSession s;
    s.id = QString::fromLatin1(id);
    s.direction = direction;
    s.status = status;
    return s;
}

const auto in = CallDirection::Inbound;
const auto out = CallDirection::Outbound;

// A start step that takes a while, as the real ones do, and may fail.
QCoro::Task<void> slowStep(QStringList *log, QString name, bool fail, std::chrono::milliseconds takes = 30ms)
{
    // The sleep comes before the log entry, so an entry marks the end of a step, not its start.
    // `name` is taken by value because the coroutine goes on after the caller's temporary is gone;
    // `log` is a bare pointer, so the list must outlive the step.
    co_await QCoro::sleepFor(takes);
    log->append(name);
    // Throwing after the append leaves a failed step in the log as well, which lets the failing
    // and the succeeding row expect the same entries.
    if (fail)
        throw std::runtime_error("no notification daemon");
}

} // namespace

class TestShellRules : public QObject {
    Q_OBJECT

    struct Recorder {
        // The service lambdas capture `this`, so a Recorder must stay in place and outlive both
        // the shell and any step still sleeping. The tests declare it before the shell for that
        // reason.
        QStringList log;
        SipState sip;
        // Kept apart from `log`, so a navigation can be awaited and compared without disturbing
        // the order of the service calls.
        QStringList went;
        AppShellServices services(bool notificationsFail = false)
        {
            return {
                // As long as a notification server that D-Bus has to start first.
                .initializeNotifications =
                    [this, notificationsFail] {
                        // Ten times telephony's default 30 ms. If the shell waited for this step
                        // before starting telephony, "notifications" would come before "telephony"
                        // in the log and the order check would fail.
                        return slowStep(&log, "notifications", notificationsFail, 300ms);
                    },
                .initializeTelephony = [this] { return slowStep(&log, "telephony", false); },
                .loadPhoneNumbers = [this] { log.append("lines"); },
                .ensureConnected = [this] { log.append("ensureConnected"); },
                .sipState =
                    [this] {
                        // Reading the state is logged too, so the tests can see at which points of
                        // the start the shell looks for a call.
                        log.append("check");
                        return sip;
                    },
                .go = [this](const QString &path) { went.append(path); },
            };
        }
    };

private slots:
    // Each row is a step from one SIP state to the next, seen from the page in `location`. An
    // empty `previous` means no state was known before. `clearFocus` is expected where an outbound
    // call starts ringing or a call becomes active and the shell opens the call page; rows that
    // get there by answering or by a waiting call leave the focus alone.
    void callStateNavigation_data()
    {
        QTest::addColumn<std::optional<SipState>>("previous");
        QTest::addColumn<SipState>("next");
        QTest::addColumn<QString>("location");
        QTest::addColumn<ShellTarget>("target");
        QTest::addColumn<bool>("clearFocus");
        const auto ringingIn = session("a", in, CallStatus::Ringing);
        const auto ringingOut = session("b", out, CallStatus::Ringing);
        const auto none = std::optional<SipState>();
        // Qt checks a row value's type against its column at run time, so the previous state has
        // to be wrapped in `std::optional`; a plain SipState would abort the test.
        QTest::newRow("inbound ringing after none")
            << std::optional(state({})) << state(ringingIn) << "/phone" << ShellTarget::IncomingCall << false;
        QTest::newRow("inbound ringing as first value")
            << none << state(ringingIn) << "/contacts" << ShellTarget::IncomingCall << false;
        // Ringing is judged by call id: "a" after "a" is old news and moves nothing, while "a"
        // after "z" in the next row is a new call and opens the incoming page.
        QTest::newRow("same inbound ringing again")
            << std::optional(state(ringingIn)) << state(ringingIn) << "/phone" << ShellTarget::None << false;
        QTest::newRow("another inbound ringing call")
            << std::optional(state(session("z", in, CallStatus::Ringing))) << state(ringingIn) << "/phone"
            << ShellTarget::IncomingCall << false;
        // The step into answering has already chosen the page, so a state that was answering
        // before and still is must not navigate again, even though the ringing session appears
        // just now.
        QTest::newRow("inbound ringing while answering")
            << std::optional(state({}, true)) << state(ringingIn, true) << "/phone" << ShellTarget::None
            << false;
        QTest::newRow("inbound ringing to active")
            << std::optional(state(ringingIn)) << state(session("a", in, CallStatus::Active)) << "/phone"
            << ShellTarget::Call << true;
        // Ringing and answering arrive in one step here. Answering is the stronger sign, so the
        // user goes straight to the call page and skips the incoming one.
        QTest::newRow("answer started wins over ringing")
            << std::optional(state({})) << state(ringingIn, true) << "/phone" << ShellTarget::Call << false;
        QTest::newRow("answer still running")
            << std::optional(state(ringingIn, true)) << state(ringingIn, true) << "/phone"
            << ShellTarget::None << false;
        QTest::newRow("outbound ringing after none")
            << std::optional(state({})) << state(ringingOut) << "/phone" << ShellTarget::Call << true;
        QTest::newRow("another outbound ringing call")
            << std::optional(state(session("c", out, CallStatus::Ringing))) << state(ringingOut) << "/phone"
            << ShellTarget::Call << true;
        QTest::newRow("same outbound still ringing") << std::optional(state(ringingOut)) << state(ringingOut)
                                                     << "/phone" << ShellTarget::None << false;
        QTest::newRow("active stays active")
            << std::optional(state(session("b", out, CallStatus::Active)))
            << state(session("b", out, CallStatus::Active)) << "/phone" << ShellTarget::None << false;
        // Becoming active is judged by status, unlike ringing: Held to Active counts although the
        // ids are "x" and "b". Active to Active in the row before does not count.
        QTest::newRow("held back to active, another id not compared")
            << std::optional(state(session("x", out, CallStatus::Held)))
            << state(session("b", out, CallStatus::Active)) << "/phone" << ShellTarget::Call << true;
        QTest::newRow("call ended, shell not on a call page")
            << std::optional(state(session("b", out, CallStatus::Active))) << state({}) << "/phone"
            << ShellTarget::None << false;
        // The end of a call leads to the phone page just from "/call". The row above ends the same
        // kind of call from "/phone" and stays put.
        QTest::newRow("call ended on a call page")
            << std::optional(state(session("b", out, CallStatus::Active)))
            << state(session("b", out, CallStatus::Ended)) << "/call" << ShellTarget::Phone << false;
        // The next three rows follow this one call to its close. While `endedCall` is set the call
        // page stays, first with the session still there, then with it cleared; once `endedCall`
        // is gone too, the shell leaves for the phone page.
        const auto busy = session("b", out, CallStatus::Ended);
        QTest::newRow("call ended with a reason: the call page tells it")
            << std::optional(state(ringingOut)) << telling(busy, busy) << "/call" << ShellTarget::None
            << false;
        QTest::newRow("telling, session cleared") << std::optional(telling(busy, busy)) << telling({}, busy)
                                                  << "/call" << ShellTarget::None << false;
        QTest::newRow("told: leave the call page")
            << std::optional(telling({}, busy)) << state({}) << "/call" << ShellTarget::Phone << false;
        QTest::newRow("told, elsewhere already")
            << std::optional(telling({}, busy)) << state({}) << "/contacts" << ShellTarget::None << false;
        // Same step as in the next row, but the location decides: on "/call" the new ring moves
        // nothing, on "/phone" it opens the incoming page.
        QTest::newRow("a new call while telling")
            << std::optional(telling({}, busy)) << state(ringingIn) << "/call" << ShellTarget::None << false;
        QTest::newRow("a call ringing in ends the telling")
            << std::optional(telling({}, busy)) << state(ringingIn) << "/phone" << ShellTarget::IncomingCall
            << false;
        QTest::newRow("already on the call page")
            << std::optional(state({})) << state(ringingOut) << "/call" << ShellTarget::None << false;
        QTest::newRow("ringing while on the call page")
            << std::optional(state({})) << state(ringingIn) << "/call" << ShellTarget::None << false;
        // The shown call ended and the second call took its place: the call page stays.
        QTest::newRow("held call shown in place of the ended one")
            << std::optional(state(session("b", out, CallStatus::Active)))
            << state(session("c", in, CallStatus::Held)) << "/call" << ShellTarget::None << false;
        // A waiting call rings beside the call in progress: its bar is on the call page.
        SipState waiting = state(session("b", out, CallStatus::Active));
        // The waiting call sits in `consultSession` while the active call remains the current one,
        // so a rule that looked at `currentSession` alone would see no change in the rows below.
        waiting.consultSession = session("w", in, CallStatus::Ringing);
        QTest::newRow("a waiting call rings in, elsewhere")
            << std::optional(state(session("b", out, CallStatus::Active))) << waiting << "/messages"
            << ShellTarget::Call << false;
        QTest::newRow("a waiting call rings in on the call page")
            << std::optional(state(session("b", out, CallStatus::Active))) << waiting << "/call"
            << ShellTarget::None << false;
        // Equal states on both sides stand for a later update during the same ring. Navigating
        // again would pull the user back to the call page each time they leave it.
        QTest::newRow("the waiting call rings on, the user went elsewhere")
            << std::optional(waiting) << waiting << "/messages" << ShellTarget::None << false;
        // The current session changes from held "b" to active "c", a step that would open the call
        // page from elsewhere; on "/call" there is nowhere to go.
        QTest::newRow("consultation shown in place of the held call")
            << std::optional(state(session("b", out, CallStatus::Held)))
            << state(session("c", out, CallStatus::Active)) << "/call" << ShellTarget::None << false;
    }

    void callStateNavigation()
    {
        QFETCH(std::optional<SipState>, previous);
        QFETCH(SipState, next);
        QFETCH(QString, location);
        QFETCH(ShellTarget, target);
        QFETCH(bool, clearFocus);
        // The qualifier is needed: inside the class, the slot of the same name hides the free
        // function. Comparing the whole ShellNavigation checks the target and the focus flag
        // together.
        QCOMPARE(
            olvex::callStateNavigation(previous, next, location), (ShellNavigation { target, clearFocus }));
    }

    void existingCall_data()
    {
        // These rows have no previous state: they ask where a call that already exists belongs,
        // not what a change means.
        QTest::addColumn<SipState>("current");
        QTest::addColumn<QString>("location");
        QTest::addColumn<ShellTarget>("target");
        QTest::newRow("idle") << state({}) << "/phone" << ShellTarget::None;
        // Answering wins over the inbound ring here as well, so the target is the call page rather
        // than the incoming one.
        QTest::newRow("answering") << state(session("a", in, CallStatus::Ringing), true) << "/phone"
                                   << ShellTarget::Call;
        QTest::newRow("held call") << state(session("a", out, CallStatus::Held)) << "/messages"
                                   << ShellTarget::Call;
        QTest::newRow("inbound ringing")
            << state(session("a", in, CallStatus::Ringing)) << "/phone" << ShellTarget::IncomingCall;
        // Differs from a state change, where an outbound call that starts ringing opens the call
        // page. Found already ringing, it moves nothing.
        QTest::newRow("outbound ringing")
            << state(session("a", out, CallStatus::Ringing)) << "/phone" << ShellTarget::None;
        QTest::newRow("already there")
            << state(session("a", out, CallStatus::Active)) << "/call" << ShellTarget::None;
    }

    void existingCall()
    {
        QFETCH(SipState, current);
        QFETCH(QString, location);
        QFETCH(ShellTarget, target);
        QCOMPARE(existingCallNavigation(current, location), target);
    }

    void startRunsOnceInOrder_data()
    {
        QTest::addColumn<bool>("notificationsFail");
        QTest::newRow("all succeed") << false;
        QTest::newRow("notifications fail, the rest goes on") << true;
    }

    void startRunsOnceInOrder()
    {
        QFETCH(bool, notificationsFail);
        Recorder r;
        // Set before the start, so the ring is already there when the shell reads the state. The
        // start itself must find it, as no state change is reported in this test.
        r.sip = state(session("a", in, CallStatus::Ringing));
        AppShellController shell(r.services(notificationsFail));
        shell.start();
        shell.initializeServices(); // a second start on the same shell does nothing
        // Navigation is the last thing telephony's side of the start leads to, about 30 ms in.
        // Waiting for it means the four entries compared next are complete, while the
        // notifications still have most of their 300 ms to sleep.
        QTRY_VERIFY_WITH_TIMEOUT(!r.went.isEmpty(), 2000);
        // Telephony starts right after the notifications start, without waiting for it to end.
        QCOMPARE(r.log, (QStringList { "check", "telephony", "lines", "check" }));
        // The state is read twice during the start, yet the list must hold one entry: a call that
        // is already ringing opens its page once.
        QCOMPARE(r.went, QStringList { "/incoming-call" });
        // The fifth entry arrives in the failing row too, since the step logs before it throws. By
        // then telephony and the lines are long done, which shows that the failure did not hold
        // them back.
        QTRY_COMPARE_WITH_TIMEOUT(r.log.size(), 5, 2000);
        QCOMPARE(r.log.constLast(), QStringLiteral("notifications"));
    }

    void disposedShellStopsQuietly()
    {
        Recorder r;
        r.sip = state(session("a", out, CallStatus::Active));
        auto *shell = new AppShellController(r.services());
        shell->start();
        // The event loop has not run since `start()`, so both slow steps are still asleep when the
        // shell goes.
        delete shell; // while the telephony start is awaited
        // Longer than the 300 ms notification step, so whatever was left running has had time to
        // finish before the log is read.
        QTest::qWait(400);
        // The steps themselves run to their end and log, but what the shell would do after
        // telephony is missing: no "lines" and no second "check". A continuation that ran anyway
        // would be using a deleted shell.
        QCOMPARE(r.log, (QStringList { "check", "telephony", "notifications" }));

        // A navigation scheduled for after the frame is dropped with its shell.
        shell = new AppShellController(r.services());
        shell->onSipStateChanged();
        delete shell;
        // Gives a navigation that was still queued the chance to show itself. The empty list then
        // covers both shells of this test.
        QTest::qWait(20);
        QVERIFY(r.went.isEmpty());
    }

    void foregroundReturn_data()
    {
        QTest::addColumn<SipState>("current");
        QTest::addColumn<bool>("reconnects");
        QTest::addColumn<QStringList>("went");
        QTest::newRow("idle") << state({}) << true << QStringList();
        QTest::newRow("active call") << state(session("a", out, CallStatus::Active)) << false
                                     << QStringList { "/call" };
        QTest::newRow("answering") << state(session("a", in, CallStatus::Ringing), true) << false
                                   << QStringList { "/call" };
        // A call that merely rings does not stop the reconnect, unlike an active or answered one,
        // and the shell still brings up its page.
        QTest::newRow("inbound ringing")
            << state(session("a", in, CallStatus::Ringing)) << true << QStringList { "/incoming-call" };
    }

    void foregroundReturn()
    {
        QFETCH(SipState, current);
        QFETCH(bool, reconnects);
        QFETCH(QStringList, went);
        Recorder r;
        r.sip = current;
        AppShellController shell(r.services());
        shell.onApplicationStateChanged(Qt::ApplicationActive); // the window's first activation
        shell.onApplicationStateChanged(Qt::ApplicationInactive);
        shell.onApplicationStateChanged(Qt::ApplicationActive);
        // Navigation is delivered through the event loop, so without this wait `went` would still
        // be empty.
        QTest::qWait(20);
        // Two activations were sent, but the count is at most one and `went` holds at most one
        // page: the first activation, at start-up, is not a return and must do nothing.
        QCOMPARE(r.log.count("ensureConnected"), reconnects ? 1 : 0);
        QCOMPARE(r.went, went);
    }

    void workspaceSections_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<QString>("detailKey");
        // True where the route supplies its own page for the detail pane: a timeline, a new
        // conversation, a settings sub-page. A contact, a call or a voicemail has an id and a
        // detail key but expects false.
        QTest::addColumn<bool>("routed");
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QString>("emptyTitle");
        const QVariantMap none;
        // The phone's list stays 340 wide at 800 and at 1600; the other sections change theirs
        // with the width.
        QTest::newRow("phone, narrow") << "/phone" << none << 800.0 << "phone" << 340 << "detail_phone_root"
                                       << false << QVariant() << "";
        QTest::newRow("phone, wide") << "/phone" << none << 1600.0 << "phone" << 340 << "detail_phone_root"
                                     << false << QVariant() << "";
        QTest::newRow("unknown path is the phone") << "/nowhere" << none << 1200.0 << "phone" << 340
                                                   << "detail_phone_root" << false << QVariant() << "";
        // The list grows at 1200: 320 here at 1199, 380 in the next row.
        QTest::newRow("messages at 1199")
            << "/messages" << none << 1199.0 << "messages" << 320 << "detail_messages_root" << false
            << QVariant() << "Select a conversation";
        QTest::newRow("timeline at 1200")
            << "/messages/timeline/42" << QVariantMap { { "conversationId", "42" } } << 1200.0 << "messages"
            << 380 << "detail_messages_42" << true << QVariant(qint64(42)) << "Select a conversation";
        // A routed page without an id: the detail pane is in use, but the key stays at the root
        // and nothing in the list is selected.
        QTest::newRow("new conversation")
            << "/messages/new" << none << 1200.0 << "messages" << 380 << "detail_messages_root" << true
            << QVariant() << "Select a conversation";
        QTest::newRow("contact") << "/contacts/7" << QVariantMap { { "contactId", "7" } } << 1000.0
                                 << "contacts" << 320 << "detail_contacts_7" << false << QVariant(qint64(7))
                                 << "Select a contact";
        // An id that does not parse is treated as no id. The section is still contacts, with the
        // root key and no selection.
        QTest::newRow("contact id not a number")
            << "/contacts/abc" << QVariantMap { { "contactId", "abc" } } << 1000.0 << "contacts" << 320
            << "detail_contacts_root" << false << QVariant() << "Select a contact";
        // No parameters are given, so 913 has to be read from the path, from the segment after
        // "call".
        QTest::newRow("call from the path alone")
            << "/recents/call/913" << none << 1300.0 << "recents" << 380 << "detail_recents_913" << false
            << QVariant(qint64(913)) << "Select a call";
        QTest::newRow("voicemail") << "/voicemail/5" << QVariantMap { { "voicemailId", "5" } } << 1300.0
                                   << "voicemail" << 380 << "detail_voicemail_5" << false
                                   << QVariant(qint64(5)) << "Select a voicemail";
        QTest::newRow("settings sub-page") << "/settings/sessions" << none << 1300.0 << "settings" << 380
                                           << "detail_settings_root" << true << QVariant() << "";
        QTest::newRow("prefix test is on characters")
            << "/messagesXYZ" << none << 1300.0 << "messages" << 380 << "detail_messages_root" << false
            << QVariant() << "Select a conversation";
    }

    void workspaceSections()
    {
        QFETCH(QString, path);
        QFETCH(QVariantMap, parameters);
        QFETCH(double, width);
        WorkspaceHostModel host;
        host.setAvailableWidth(width);
        host.setPath(path);
        host.setPathParameters(parameters);
        QTEST(host.section(), "section");
        QTEST(host.listWidth(), "listWidth");
        QTEST(host.detailKey(), "detailKey");
        QTEST(host.showsRoutedChild(), "routed");
        QTEST(host.selectedId(), "selected");
        QTEST(host.emptyTitle(), "emptyTitle");
    }

    // The workspace is the card's width: 1200 minus the rail, the card's margin and border is
    // 1062; the minimum window (400) leaves 262.
    void workspacePanesFollowTheWidth_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("detail");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("phone at 1062") << "/phone" << 1062.0 << true << true;
        // The narrowest detail pane is 320: the phone's 340 list plus 320 makes 660. At 659 one
        // pane has to go.
        QTest::newRow("phone, list and narrowest detail") << "/phone" << 660.0 << true << true;
        QTest::newRow("phone, one short: the dial card alone") << "/phone" << 659.0 << false << true;
        QTest::newRow("phone in the minimum window") << "/phone" << 262.0 << false << true;
        // Comparisons with NaN are false, so an unknown width must end up on the one-pane side, as
        // a width of 0 before layout does.
        QTest::newRow("phone, width unknown") << "/phone" << nan << false << true;
        // The list is 320 here, so both panes fit from 320 + 320 = 640. Below that the path picks
        // the pane: the list at a section's root, the detail once something is opened.
        QTest::newRow("messages, list and narrowest detail") << "/messages" << 640.0 << true << true;
        QTest::newRow("messages root, narrow: the list to pick from")
            << "/messages" << 639.0 << true << false;
        QTest::newRow("timeline, narrow") << "/messages/timeline/42" << 262.0 << false << true;
        QTest::newRow("new conversation, narrow") << "/messages/new" << 262.0 << false << true;
        QTest::newRow("contacts root, narrow") << "/contacts" << 262.0 << true << false;
        QTest::newRow("contact, narrow") << "/contacts/7" << 262.0 << false << true;
        // The bad id counts as no pick, so the list stays; showing the detail would leave the user
        // with an empty pane and nothing to choose from.
        QTest::newRow("contact id not a number, narrow") << "/contacts/abc" << 262.0 << true << false;
        QTest::newRow("call, narrow") << "/recents/call/913" << 262.0 << false << true;
        QTest::newRow("voicemail root before layout") << "/voicemail" << 0.0 << true << false;
        // Settings differs from the other list sections: its root already has a page to show, so
        // the detail wins when just one pane fits.
        QTest::newRow("settings root, narrow: the general page") << "/settings" << 262.0 << false << true;
        QTest::newRow("settings at 1062") << "/settings/audio" << 1062.0 << true << true;
    }

    void workspacePanesFollowTheWidth()
    {
        QFETCH(QString, path);
        QFETCH(double, width);
        WorkspaceHostModel host;
        // No path parameters are set in this test, so a row such as "/contacts/7" relies on the id
        // in the path alone.
        host.setPath(path);
        host.setAvailableWidth(width);
        QTEST(host.listVisible(), "list");
        QTEST(host.detailVisible(), "detail");
    }

    void narrowingTheWorkspaceSignalsItsPanes()
    {
        WorkspaceHostModel host;
        host.setPath("/messages");
        host.setAvailableWidth(1062);
        // The spies are made after the first layout, so their counts start at zero with both panes
        // visible.
        QSignalSpy panes(&host, &WorkspaceHostModel::panesChanged);
        QSignalSpy width(&host, &WorkspaceHostModel::listWidthChanged);
        host.setAvailableWidth(1000);
        QCOMPARE(panes.size(), 0);
        // 500 is below the 640 that both panes need, so the detail goes. The step from 1062 to
        // 1000 crossed no limit and had to stay silent.
        host.setAvailableWidth(500);
        QCOMPARE(panes.size(), 1);
        QVERIFY(!host.detailVisible());
        // The width is unchanged; the path alone swaps the visible pane, and that has to be
        // signalled too.
        host.setPath("/messages/timeline/42"); // a pick in the lone list opens the detail
        QCOMPARE(panes.size(), 2);
        QVERIFY(!host.listVisible());
        // Every width used here is under 1200, so the list width stays at 320 and its signal must
        // not fire along with the panes'.
        QCOMPARE(width.size(), 0);
    }

    // Three buttons of 44, 44 and 70 with two gaps make 182; the bar is the window less the
    // rail (120).
    void topBarSharesItsWidth_data()
    {
        QTest::addColumn<double>("bar");
        QTest::addColumn<double>("title");
        QTest::addColumn<double>("titleWidth");
        QTest::addColumn<double>("searchWidth");
        // Paddings and gaps take 72 in these rows. Here 1080 - 182 - 72 - 175 leaves 651 for the
        // search, which is cut to its cap of 600.
        QTest::newRow("1200 window: search capped at 600") << 1080.0 << 175.0 << 175.0 << 600.0;
        // The title is cut to 260 first and the search gets the rest: 1080 - 182 - 72 - 260 = 566.
        QTest::newRow("long name capped at 260") << 1080.0 << 400.0 << 260.0 << 566.0;
        QTest::newRow("search at its narrowest") << 589.0 << 175.0 << 175.0 << 160.0;
        // At 589 the search gets exactly its minimum of 160. One less would leave 159, so it is
        // dropped altogether instead of being squeezed.
        QTest::newRow("one short: search left out") << 588.0 << 175.0 << 175.0 << 0.0;
        // With the search gone the title gets what remains: 400 - 182 - 72 = 146, less than its
        // natural 175.
        QTest::newRow("title elided") << 400.0 << 175.0 << 146.0 << 0.0;
        QTest::newRow("title at its narrowest") << 318.0 << 175.0 << 64.0 << 0.0;
        // 280 - 182 - 72 leaves 26, below the title's minimum of 64, so the title goes as well.
        QTest::newRow("minimum window: buttons only") << 280.0 << 175.0 << 0.0 << 0.0;
        // The 72 for paddings and gaps is still taken off without a title: 500 - 182 - 72 = 246.
        QTest::newRow("no title: search takes it all") << 500.0 << 0.0 << 0.0 << 246.0;
        QTest::newRow("width unknown") << std::numeric_limits<double>::quiet_NaN() << 175.0 << 0.0 << 0.0;
    }

    void topBarSharesItsWidth()
    {
        QFETCH(double, bar);
        QFETCH(double, title);
        // The sum checked below is skipped when the title is 0. That also keeps out the row with
        // the unknown width, where a comparison with NaN would fail whatever the parts are.
        const TopBarWidths widths = topBarWidths(bar, title, 182);
        QTEST(widths.title, "titleWidth");
        QTEST(widths.search, "searchWidth");
        // Never wider than the bar: the parts lie side by side without overlapping.
        if (widths.title > 0)
            QVERIFY(TopBarLayout::leftPadding + widths.title + 2 * TopBarLayout::spacing + widths.search + 182
                    + TopBarLayout::rightPadding
                <= bar);
    }

    // The pads' natural widths: 264 normal, 186 compact, 156 ultra-compact.
    void dialCardFitsItsPad_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height"); // what the pane leaves for the card's content
        QTest::addColumn<double>("other"); // the content without the pad
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("ultraCompact");
        QTest::addColumn<int>("numberSize");
        // As a height, NaN means no limit from above or below, so those rows test the width alone.
        const double any = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("wide card") << 448.0 << any << 0.0 << false << false << 32;
        QTest::newRow("normal pad just fits") << 264.0 << any << 0.0 << false << false << 32;
        QTest::newRow("one short: compact") << 263.0 << any << 0.0 << true << false << 24;
        QTest::newRow("compact just fits") << 186.0 << any << 0.0 << true << false << 24;
        QTest::newRow("minimum window: ultra-compact") << 182.0 << any << 0.0 << false << true << 24;
        // An unknown width gives the normal pad, not the smallest one: nothing is shrunk before a
        // real size is known.
        QTest::newRow("width unknown") << any << any << 0.0 << false << false << 32;
        // The normal pad is 352 high, the compact one 248, the ultra-compact one 208.
        QTest::newRow("normal pad just fits down") << 448.0 << 552.0 << 200.0 << false << false << 32;
        // 551 - 200 leaves 351, one short of the normal pad's 352, so the height alone forces the
        // compact pad although 448 is wide enough.
        QTest::newRow("one short down: compact") << 448.0 << 551.0 << 200.0 << true << false << 24;
        QTest::newRow("compact just fits down") << 448.0 << 448.0 << 200.0 << true << false << 24;
        QTest::newRow("lower: ultra-compact") << 448.0 << 447.0 << 200.0 << false << true << 24;
        // The room left for the pad is negative here, 100 - 200. There is no smaller pad to fall
        // back on, so the result stays ultra-compact.
        QTest::newRow("too low for any: the smallest, scrolled")
            << 448.0 << 100.0 << 200.0 << false << true << 24;
        // Both directions must fit: 1800 of free height would hold the normal pad, but a width of
        // 186 holds just the compact one.
        QTest::newRow("tall but narrow: the width decides")
            << 186.0 << 2000.0 << 200.0 << true << false << 24;
    }

    void dialCardFitsItsPad()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, other);
        const DialCardSizes sizes = dialCardSizes(width, height, other);
        QTEST(sizes.compact, "compact");
        QTEST(sizes.ultraCompact, "ultraCompact");
        QTEST(sizes.numberPixelSize, "numberSize");
    }

    void idsFromThePath()
    {
        // The id is the segment right after the named one. It must be a number as a whole, so
        // "12x" gives nothing, and the name is matched with its case. A negative number is
        // accepted as an id.
        QCOMPARE(parseIdFromPath("/a/call/12/b", "call"), std::optional<qint64>(12));
        QCOMPARE(parseIdFromPath("/a/call/12x", "call"), std::nullopt);
        QCOMPARE(parseIdFromPath("/a/Call/12", "call"), std::nullopt);
        QCOMPARE(parseId({ { "callId", "-3" } }, "callId"), std::optional<qint64>(-3));
        QCOMPARE(parseId({}, "callId"), std::nullopt);
        // The first id present names the detail, whatever the section.
        QCOMPARE(
            detailKey(DesktopSection::Recents, { .contact = 7, .call = 9 }), QString("detail_recents_7"));
    }

    void phoneSeedOutlivesSectionsAndCountsEveryPick()
    {
        WorkspaceHostModel host;
        host.setPath("/phone");
        host.seedPhoneDialer("5551234567");
        host.setPath("/messages");
        host.setPath("/phone");
        QCOMPARE(host.phoneSeed(), QString("5551234567"));
        QCOMPARE(host.phoneSeedSequence(), 1);
        // The same number again leaves `phoneSeed()` unchanged, so the text alone could not show a
        // second pick. The sequence goes from 1 to 2 and can.
        host.seedPhoneDialer("5551234567");
        QCOMPARE(host.phoneSeedSequence(), 2);
    }

    void unreadBadge_data()
    {
        QTest::addColumn<QList<qint64>>("unread");
        QTest::addColumn<qint64>("total");
        QTest::newRow("two lines with unread") << QList<qint64> { 2, 3 } << qint64(5);
        QTest::newRow("nothing unread") << QList<qint64> { 0, 0 } << qint64(0);
        QTest::newRow("no lines") << QList<qint64> {} << qint64(0);
    }

    void unreadBadge()
    {
        QFETCH(QList<qint64>, unread);
        QList<PhoneNumber> lines;
        // The lines carry nothing but their unread count, so the total cannot depend on other
        // fields.
        for (qint64 n : unread) {
            PhoneNumber line;
            line.unreadMessagesCount = n;
            lines.append(line);
        }
        QTEST(unreadTotal(lines), "total");
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "ada lovelace"
                                   << "AL";
        QTest::newRow("one word") << "Ada"
                                  << "A";
        QTest::newRow("run of blanks") << "Ada  Lovelace"
                                       << "AL";
        // The initials come from the first two words, not from the first and the last: "AB", not
        // "AL".
        QTest::newRow("three words") << "Ada Byron Lovelace"
                                     << "AB";
        QTest::newRow("e-mail") << "alex.morgan@olvex.test"
                                << "A";
        QTest::newRow("empty") << ""
                               << "";
        // Blanks are skipped when words are counted, so " ada" is one word, but its initial is
        // then the first character of the name as given, which is the blank.
        QTest::newRow("leading blank, one word: the untrimmed first character") << " ada"
                                                                                << " ";
    }

    void initials()
    {
        QFETCH(QString, name);
        QTEST(initialsOf(name), "initials");
    }
};

// Runs with a core application: the event loop the timers need is there, but no display is
// required. Window activation is therefore passed to the shell by hand.
QTEST_GUILESS_MAIN(TestShellRules)
#include "tst_shell_rules.moc"
