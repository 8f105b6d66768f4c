/*
 * Pins down how call state becomes what the call screens show: status lines, hold control,
 * colours, time text, caller lines, keypad sizes and which page each screen should give way to.
 * The rules are called as plain functions on values built by call() and withCall(), so no phone
 * connection or window takes part. In the table-driven pairs, a slot ending in _data lists the
 * inputs with the expected results, and its partner fetches one row and compares. States needing
 * more than the helpers set are adjusted by hand before being added as rows.
 */
#include "features/calls/presentation/call_screens/call_screen_rules.h"
#include "features/calls/presentation/dialpad/dialpad_sizing.h"

#include <QTest>

using namespace olvex;
using namespace olvex::call_screens;

namespace {

// Status and the isOnHold flag are separate, and this sets only the status. Tests of a held call
// must set the flag themselves. The remote name is left unset, so the number 201 is all that
// identifies the caller.
CallSession call(CallStatus status, CallDirection direction = CallDirection::Outbound)
{
    CallSession s;
    s.id = QStringLiteral("c1");
    s.status = status;
    s.direction = direction;
    s.remoteNumber = QStringLiteral("201");
    return s;
}

// Passing std::nullopt gives a state without a current call. The second call and the ended call
// stay at their defaults, so rows about them fill those in afterwards.
SipState withCall(std::optional<CallSession> session, bool answering = false)
{
    SipState state;
    state.currentSession = std::move(session);
    state.isAnswering = answering;
    return state;
}

} // namespace

// Lets the struct be stored in a test data column. The macro must stand outside any namespace,
// hence the qualified name.
Q_DECLARE_METATYPE(olvex::DialpadMetrics)
Q_DECLARE_METATYPE(olvex::DtmfPadMetrics)

class TestCallScreenRules : public QObject {
    Q_OBJECT
private slots:
    void dialpadSizeChoice_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("ultraCompact");
        QTest::addColumn<DialpadMetrics>("expected");
        const DialpadMetrics full { 72, 32, true, 11, 8 };
        const DialpadMetrics compact { 52, 22, false, 0, 5 };
        const DialpadMetrics ultra { 44, 18, false, 0, 4 };
        QTest::newRow("full") << false << false << full;
        QTest::newRow("compact") << true << false << compact;
        QTest::newRow("ultra-compact") << false << true << ultra;
        // With both flags set the smaller size is expected, 44 and not 52. A rule that tested the
        // compact flag first would pass the three rows above and fail here.
        QTest::newRow("ultra-compact wins over compact") << true << true << ultra;
    }
    void dialpadSizeChoice()
    {
        QFETCH(bool, compact);
        QFETCH(bool, ultraCompact);
        QFETCH(DialpadMetrics, expected);
        QCOMPARE(dialpadMetrics(compact, ultraCompact), expected);
    }

    void elapsedTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("just connected") << qint64(0) << "00:00";
        // 247 seconds split into 4 minutes and 7 seconds, each padded to two digits. The hours
        // part is left out until a full hour has passed.
        QTest::newRow("minutes") << qint64(4 * 60 + 7) << "04:07";
        // This is 3599 seconds, the upper edge of the short form; one more second needs the form
        // with hours.
        QTest::newRow("last second below an hour") << qint64(59 * 60 + 59) << "59:59";
        QTest::newRow("hours") << qint64(3600 + 2 * 60 + 5) << "01:02:05";
        // 360000 seconds: hours neither wrap at a day nor get cut to two digits.
        QTest::newRow("a hundred hours") << qint64(100 * 3600) << "100:00:00";
        // If the clock is set back, the current time can lie before the connection time; the text
        // then stays at zero instead of showing a negative time.
        QTest::newRow("clock stepped back") << qint64(-42) << "00:00";
    }
    void elapsedTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // Both moments are passed in, so the result does not depend on when the test runs.
        const QDateTime connected(QDate(2024, 5, 1), QTime(9, 0));
        QCOMPARE(elapsedText(connected, connected.addSecs(seconds)), text);
    }

    void statusLineAndHoldControl_data()
    {
        QTest::addColumn<CallSession>("session");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("holdText");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("background");
        CallSession held = call(CallStatus::Held);
        // The label and icon are taken from this flag, the background from the status. Without it
        // the row would get "Hold" and "pause" on the held background.
        held.isOnHold = true;
        QTest::newRow("outbound ringing") << call(CallStatus::Ringing) << "Calling..."
                                          << "Hold"
                                          << "pause" << QColor(0xFF1E3A8A);
        // Direction changes only the line here: "Connecting..." instead of "Calling...", with the
        // same hold control and background as the outbound row.
        QTest::newRow("inbound ringing")
            << call(CallStatus::Ringing, CallDirection::Inbound) << "Connecting..."
            << "Hold"
            << "pause" << QColor(0xFF1E3A8A);
        QTest::newRow("active shows the time") << call(CallStatus::Active) << "12:34"
                                               << "Hold"
                                               << "pause" << QColor(0xFF065F46);
        QTest::newRow("held") << held << "On Hold"
                              << "Resume"
                              << "play_arrow" << QColor(0xFF92400E);
        QTest::newRow("transferring") << call(CallStatus::Transferring) << "Transferring..."
                                      << "Hold"
                                      << "pause" << QColor(0xFF5B21B6);
    }

    // A call kept through a lost audio path or a lost phone line says so where the time stands.
    void statusLineWhileReconnecting_data()
    {
        QTest::addColumn<CallSession>("session");
        QTest::addColumn<bool>("phoneOffline");
        QTest::addColumn<QString>("line");
        CallSession reconnecting = call(CallStatus::Active);
        reconnecting.audioReconnecting = true;
        CallSession held = call(CallStatus::Held);
        held.isOnHold = true;
        QTest::newRow("audio reconnecting") << reconnecting << false << "Reconnecting audio...";
        // Lost audio outranks a lost phone line, so only one of the two messages is shown.
        QTest::newRow("audio first, with the line offline too")
            << reconnecting << true << "Reconnecting audio...";
        // While audio still flows, the time stays and the notice is appended to it, unlike the
        // audio message, which replaces the time.
        QTest::newRow("line offline, audio flowing")
            << call(CallStatus::Active) << true << "12:34 · Reconnecting phone line...";
        // A held call shows no time, and its line stays the same when the phone line drops; the
        // ringing row below behaves alike.
        QTest::newRow("held, line offline") << held << true << "On Hold";
        // The call is Active again although a hold was asked for, so the line keeps the time and
        // adds what happened. Both flags are set, and both appear in the text.
        CallSession refused = call(CallStatus::Active);
        refused.holdRefused = true;
        refused.isMuted = true;
        QTest::newRow("hold refused: live again, muted") << refused << false << "12:34 · Hold refused, muted";
        QTest::newRow("calling, line offline") << call(CallStatus::Ringing) << true << "Calling...";
    }
    void statusLineWhileReconnecting()
    {
        QFETCH(CallSession, session);
        QFETCH(bool, phoneOffline);
        QFETCH(QString, line);
        QCOMPARE(statusLine(session, QStringLiteral("12:34"), phoneOffline), line);
    }
    void statusLineAndHoldControl()
    {
        QFETCH(CallSession, session);
        QFETCH(QString, line);
        QFETCH(QString, holdText);
        QFETCH(QString, icon);
        QFETCH(QColor, background);
        // Leaving out the third argument must act as a phone line that is online: the active row
        // expects the bare time with nothing appended.
        QCOMPARE(statusLine(session, QStringLiteral("12:34")), line);
        QCOMPARE(holdLabel(session.isOnHold), holdText);
        QCOMPARE(holdIcon(session.isOnHold), icon);
        QCOMPARE(callBackground(session.status), background);
    }

    void whereEachScreenGoes_data()
    {
        QTest::addColumn<SipState>("state");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("incoming");
        using A = ActiveCallView;
        using I = IncomingCallView;
        // Each state is put to both rules at once. The enum results travel as int, which a data
        // column already knows how to store.
        auto rows = [](const char *name, SipState state, A a, I i) {
            QTest::newRow(name) << state << int(a) << int(i);
        };
        rows("no call", withCall(std::nullopt), A::Leave, I::GoToPhone);
        // Without a session, the answering flag alone decides. It keeps the call page on
        // Connecting and sends the incoming page there, where the row above closes both.
        rows("answering, no session yet", withCall(std::nullopt, true), A::Connecting, I::GoToCall);
        rows("ended", withCall(call(CallStatus::Ended, CallDirection::Inbound)), A::Leave, I::GoToPhone);
        rows("outbound ringing", withCall(call(CallStatus::Ringing)), A::Call, I::GoToPhone);
        rows("inbound ringing: answered on its own page",
            withCall(call(CallStatus::Ringing, CallDirection::Inbound)), A::Answer, I::Ringing);
        // Same session as the row before; only the answering flag differs. It turns Answer into
        // Call and Ringing into GoToCall, so the user isn't asked to answer twice.
        rows("inbound ringing, being answered",
            withCall(call(CallStatus::Ringing, CallDirection::Inbound), true), A::Call, I::GoToCall);
        SipState waiting = withCall(call(CallStatus::Ringing, CallDirection::Inbound));
        // A second call beside the ringing one keeps the call page on Call, where the same current
        // session alone would give Answer. The incoming page is unaffected.
        waiting.consultSession = call(CallStatus::Ringing, CallDirection::Inbound);
        rows("a waiting call with its second-call bar", waiting, A::Call, I::Ringing);
        rows("inbound active", withCall(call(CallStatus::Active, CallDirection::Inbound)), A::Call,
            I::GoToCall);
        // An inbound direction is not enough to count as ringing: held, active and transferring
        // calls all belong on the call page.
        rows("inbound held is not ringing", withCall(call(CallStatus::Held, CallDirection::Inbound)), A::Call,
            I::GoToCall);
        rows("inbound transferring is not ringing",
            withCall(call(CallStatus::Transferring, CallDirection::Inbound)), A::Call, I::GoToCall);
        // A call that ended with a reason is told on the call page until the reason is dropped.
        const auto telling = [&](std::optional<CallSession> current) {
            SipState s = withCall(std::move(current));
            // The ended call is kept beside the current session, so its reason can outlive that
            // session or overlap with a new call.
            s.endedCall = call(CallStatus::Ended);
            return s;
        };
        // Compare the plain "ended" row, which leaves the page: here the kept call holds it on
        // Ended, whether the session is still present or already gone.
        rows("ended with a reason", telling(call(CallStatus::Ended)), A::Ended, I::GoToPhone);
        rows("reason told after the session", telling(std::nullopt), A::Ended, I::GoToPhone);
        // A live session outranks the kept reason, so the new call is shown at once.
        rows("a new call over the reason", telling(call(CallStatus::Ringing)), A::Call, I::GoToPhone);
    }
    void whereEachScreenGoes()
    {
        QFETCH(SipState, state);
        QFETCH(int, active);
        QFETCH(int, incoming);
        QCOMPARE(int(activeCallView(state)), active);
        QCOMPARE(int(incomingCallView(state)), incoming);
    }

    void callerLinesAndConferenceTitle()
    {
        CallSession s = call(CallStatus::Active);
        QCOMPARE(callerTitle(s), QString("201"));
        QCOMPARE(callerSubtitle(s), QString());
        // A name that merely repeats the number must not fill the second line, or "201" would be
        // shown twice. With a real name, the name becomes the title and the number moves below it.
        s.remoteName = QStringLiteral("201");
        QCOMPARE(callerTitle(s), QString("201"));
        QCOMPARE(callerSubtitle(s), QString());
        s.remoteName = QStringLiteral("Dana Reyes");
        QCOMPARE(callerTitle(s), QString("Dana Reyes"));
        QCOMPARE(callerSubtitle(s), QString("201"));
        QCOMPARE(callerInitials(s), QString("DR"));
        QCOMPARE(conferenceTitle(withCall(s)), QString("Conference (1)"));
        // The count stays at 1 even without a session; it does not drop to 0.
        QCOMPARE(conferenceTitle(withCall(std::nullopt)), QString("Conference (1)"));
    }

    // The second call's bar: a waiting call rings with Answer and Decline; a failed one says why.
    void secondCallBar_data()
    {
        QTest::addColumn<CallSession>("session");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("endLabel");
        CallSession held = call(CallStatus::Held);
        held.isOnHold = true;
        CallSession busy = call(CallStatus::Ended);
        // A failed second call shows its reason text as the status itself.
        busy.endReason = QStringLiteral("Busy");
        // The one row with an end label: ringing and inbound. The outbound ringing row below
        // differs only in direction and expects an empty label.
        QTest::newRow("waiting call rings in")
            << call(CallStatus::Ringing, CallDirection::Inbound) << "Incoming"
            << "Decline";
        QTest::newRow("consultation dialled") << call(CallStatus::Ringing) << "Calling..."
                                              << "";
        QTest::newRow("consultation answered") << call(CallStatus::Active) << "Active"
                                               << "";
        QTest::newRow("held beside the live call") << held << "On Hold"
                                                   << "";
        QTest::newRow("consultation refused") << busy << "Busy"
                                              << "";
    }
    void secondCallBar()
    {
        QFETCH(CallSession, session);
        QFETCH(QString, line);
        QFETCH(QString, endLabel);
        QCOMPARE(secondCallStatus(session), line);
        QCOMPARE(secondCallEndLabel(session), endLabel);
    }

    void inCallKeypadSizes()
    {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. Every value in the second set is smaller than its counterpart in the first.
        QCOMPARE(dtmfPadMetrics(false), (DtmfPadMetrics { 20, 18, 24, 16, 6, 64, 24 }));
        QCOMPARE(dtmfPadMetrics(true), (DtmfPadMetrics { 12, 14, 20, 8, 3, 40, 16 }));
    }
};

// QColor is a plain value type and needs no GUI application, so the guiless main is enough here.
QTEST_GUILESS_MAIN(TestCallScreenRules)
#include "test_call_screen_rules.moc"
