// Two calls at once, as the user and every far end see them: a consultation, a waiting call, a
// blind transfer and a conference attempt, with the real engine and media through a real Kamailio.
#include "controller_fixture.h"

#include "call_parties.h"
#include "olvex/test/call_peers.h"
#include "olvex/test/settle.h"

#include "features/sip/data/webrtc_media_session.h"

#include <QElapsedTimer>

using namespace olvex;
using namespace olvex::testing;

using olvex::test::KamailioServer;

namespace {

// The far end ConferenceRoom signs in with this account, and its name doubles as the room number
// that the tests dial and transfer to. initTestCase has to add it to the server before the peers
// start.
const test::KamailioUser room { QStringLiteral("700"), QStringLiteral("room-test-pw") };

// A conference room of the PBX: answers every caller; each hears all the others.
struct ConferenceRoom {
    // Declared before `service`, which takes a raw pointer to it. Members are built in this order
    // and destroyed in reverse, so the media outlives the engine that uses it; swapping the two
    // lines would break both ends of that.
    std::shared_ptr<platform::WebRtcMedia> media = webrtc::createGstWebRtcMedia(
        { .loopbackOnly = true, .playoutToDevice = false, .conferenceRoom = room.name });
    SipService service { media.get(), options() };

    static SipServiceOptions options()
    {
        SipServiceOptions o = testEngineOptions();
        // One engine stands for the whole room here, so it has to take a call per participant. The
        // merge test has three parties in it at once.
        o.maxCalls = webrtc::conferenceRoomSeats;
        return o;
    }
    // Starts the registration and returns without waiting for it. A test must poll
    // `service.status()` for Registered before it sends anyone to the room, or the call may find
    // no one there.
    ConferenceRoom(const test::KamailioServer &kamailio, const QList<IceServerEntry> &ice)
    {
        // Not the engine's answer, which holds the call before as a phone does.
        service.onIncomingCall = [this](const CallSession &s) { service.callById(s.id)->answer(); };
        // The incoming-call handler is set before this, so no call can arrive while the room has
        // no way to answer it.
        auto start = service.initialize(ice,
            { .username = room.name,
                .password = room.password,
                .domain = KamailioServer::domain,
                .server = std::nullopt },
            kamailio.webSocketUrl().toString());
    }
    // The body runs while both members still exist, so the engine is disconnected before it and
    // its media are destroyed.
    ~ConferenceRoom() { auto stop = service.disconnect(); }
};

} // namespace

// Plays the user, whom callers reach as "bob", against far ends that run on the same server. Each
// test builds a new fixture and new parties, waits for registration, sets up the first call and
// then polls the controller's state until it settles. That state has two slots: `currentSession`
// is the call on screen and `consultSession` the other one, be it a consultation, a waiting call
// or a held call. When the call on screen ends, the other moves up into `currentSession`. Every
// party sends its own tone, so audio checks can tell who hears whom.
class TestTwoCalls : public QObject {
    Q_OBJECT

    olvex::test::CallPeers m_peers;
    // Empty until initTestCase fills it, then handed to every fixture and far end, so both sides
    // of a call use the same STUN server.
    QList<IceServerEntry> m_ice;

    // A new controller and engine for each test, so no call or transfer state carries over; the
    // server behind them is shared. The join timeout test passes its own timings, the others take
    // the fast ones.
    std::unique_ptr<ControllerFixture> fixture(SipControllerTimings timings = fastTimings())
    {
        return std::make_unique<ControllerFixture>(m_peers.kamailio, m_ice, timings, fastMonitor());
    }
    // `hz` is the tone this party sends as its voice. Parties of one test need different tones,
    // since the audio checks recognise a speaker by frequency alone.
    std::unique_ptr<FarEnd> farEnd(const QString &user, double hz)
    {
        return std::make_unique<FarEnd>(m_peers.kamailio, user, m_ice, hz);
    }

    // `caller` rings the user, whose controller answers; true once both ends have the call active.
    static bool answeredFrom(ControllerFixture &f, FarEnd &caller)
    {
        auto call = caller.service->makeCall(QStringLiteral("bob"), std::nullopt);
        // The call travels through the server, so there is nothing to answer until Ringing shows.
        // The helper returns a bool because a QVERIFY in here would leave the helper and not the
        // test; callers wrap it in QVERIFY instead.
        if (!QTest::qWaitFor([&] { return f.shownStatus() == CallStatus::Ringing; }, 10000))
            return false;
        f.controller->answer();
        // The caller learns of the answer over the network, so its state can lag behind the
        // user's. Waiting for both keeps the next step from acting on a call that is half set up.
        return QTest::qWaitFor(
            [&] { return f.shownStatus() == CallStatus::Active && caller.lastIs(CallStatus::Active); },
            10000);
    }

    // Compares the id as well as the status, because the two calls trade places in
    // `currentSession` and a status alone could match the wrong one. With no current session it is
    // false, so it can be polled while calls come and go.
    static bool shows(const ControllerFixture &f, const QString &id, CallStatus status)
    {
        return f.state().currentSession && f.state().currentSession->id == id
            && f.state().currentSession->status == status;
    }

    // The loudest that `level` gives, sampled through `window`: a leak shows even when brief.
    static double loudestOver(std::chrono::milliseconds window, const std::function<double()> &level)
    {
        // Starts at zero, so a level below zero counts as silence. With 50 ms between samples, a
        // window of 1 s gives at most about 20 of them.
        double loudest = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < window.count()) {
            loudest = std::max(loudest, level());
            // qWait keeps the event loop running, so signalling and timers go on between samples;
            // a plain sleep would freeze the very call being measured.
            QTest::qWait(50);
        }
        return loudest;
    }

    // The waiting call rings beside the call talked on: the ring goes on and both stay as they were.
    static bool ringsBeside(ControllerFixture &f, const QString &first, CallStatus firstStatus)
    {
        // The direction check tells a waiting call from a consultation, which the user dials and
        // which uses the same slot. The id check makes sure that one call does not fill both
        // slots. For the ringtone, the right type must be selected and it must also be playing.
        const auto &waiting = f.state().consultSession;
        return shows(f, first, firstStatus) && waiting && waiting->id != first
            && waiting->direction == CallDirection::Inbound && waiting->status == CallStatus::Ringing
            && f.ringtone().isCurrent(RingtoneType::Incoming) && f.ringtone().isPlaying();
    }

    // The connection of the call the user's engine acts on hears `hz`.
    static bool userHears(const ControllerFixture &f, double hz)
    {
        // Asked anew on each poll, since the engine's current connection changes when calls swap
        // or end; without one the answer is false. Tests take above 0.1 as heard and below 0.01 as
        // silent, and a level between the two satisfies neither check.
        auto *pc = f.service->currentPeerConnection();
        return pc && webrtc::playoutReport(*pc, hz).toneLevel > 0.1;
    }

private slots:
    // The order matters: the room's account is added before the peers start, and the STUN URL is
    // read once they run. Tests copy `m_ice` into their parties, so it has to be filled before the
    // first of them.
    void initTestCase()
    {
        m_peers.kamailio.addUser(room);
        OLVEX_START_CALL_PEERS(m_peers);
        m_ice = { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
    }

    // The destination comes from a text field: it is the view's string, shared with the engine.
    void consultationWhereOnePartyHangsUp_data()
    {
        // The flag decides which call survives. If true, the consultation must become the call on
        // screen without the user doing anything; if false, the first call must stay held until
        // the user resumes it.
        QTest::addColumn<bool>("heldPartyHangsUp");
        QTest::newRow("the held party hangs up: the consultation is the call") << true;
        QTest::newRow("the consultation party hangs up: the held call stays") << false;
    }
    // Alice calls in, the user starts a consultation with carol, which holds alice, and then one
    // of the two hangs up. Both branches end with one live call with audio both ways, so the
    // closing checks are shared.
    void consultationWhereOnePartyHangsUp()
    {
        QFETCH(bool, heldPartyHangsUp);
        auto f = fixture();
        auto alice = farEnd(QStringLiteral("alice"), aliceTone),
             carol = farEnd(QStringLiteral("carol"), carolTone);
        QVERIFY(registeredWith(*f, { alice.get(), carol.get() }));
        QVERIFY(answeredFrom(*f, *alice));
        const QString first = f->state().currentSession->id;
        // Starting the consultation puts this call on hold, which is possible only once the call
        // is confirmed. Without the wait, the transfer could begin too early.
        QTRY_VERIFY_WITH_TIMEOUT(f->confirmed(), 5000);

        // fromUtf8 gives a string with a shared, counted buffer, where QStringLiteral would use
        // static data. If the engine changed the shared characters in place, this variable would
        // change too, and the comparison near the end would show it.
        const QString typed = QString::fromUtf8("carol");
        // Comparing with optional(true) fails both when the operation says false and when it gives
        // no value in time.
        QCOMPARE(settle(f->controller->initiateAttendedTransfer(typed)).value, std::optional(true));
        QTRY_VERIFY_WITH_TIMEOUT(!carol->incoming.isEmpty(), 10000);
        carol->service->answer(carol->incoming.last().id);
        QTRY_VERIFY_WITH_TIMEOUT(
            f->state().consultSession && f->state().consultSession->status == CallStatus::Active, 10000);
        const QString consultation = f->state().consultSession->id;
        QVERIFY(shows(*f, first, CallStatus::Held));
        QVERIFY(f->state().isTransferring);
        // Polled, unlike the user's own state just above: alice learns of the hold from a message
        // and follows a little later.
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Held), 5000);

        if (heldPartyHangsUp) {
            alice->service->hangupCurrentCall(486);
            QTRY_VERIFY_WITH_TIMEOUT(shows(*f, consultation, CallStatus::Active), 8000);
            QVERIFY(!f->state().consultSession);
            // The monitor has to be running for the call that is left, although that call began as
            // a consultation and not as the current call.
            QTRY_VERIFY_WITH_TIMEOUT(f->monitor->isMonitoring(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(userHears(*f, carolTone) && carol->heard(userTone) > 0.1, 8000);
            QVERIFY(carol->lastIs(CallStatus::Active));
        } else {
            carol->service->hangupCurrentCall(486);
            QTRY_VERIFY_WITH_TIMEOUT(!f->state().consultSession, 8000);
            QVERIFY(shows(*f, first, CallStatus::Held));
            // Status alone does not say who held the call, since a hold by the far end reads Held
            // as well (see waitingCallAnswered). The flag is therefore checked separately.
            QVERIFY(f->state().currentSession->isOnHold);
            f->controller->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(
                shows(*f, first, CallStatus::Active) && alice->lastIs(CallStatus::Active), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(userHears(*f, aliceTone) && alice->heard(userTone) > 0.1, 8000);
        }
        // The transfer is over with its consultation: nothing shows one under way.
        QVERIFY(!f->state().isTransferring);
        QCOMPARE(f->state().transferStatus, std::nullopt);
        QCOMPARE(typed, QStringLiteral("carol"));

        QVERIFY(f->controller->hangup(QStringLiteral("active_call_button")));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 8000);
        QVERIFY(!f->state().consultSession);
        // One of the two hung up earlier and the other ends now. Ended stays the last state of the
        // first, so one check fits both rows.
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended) && carol->lastIs(CallStatus::Ended), 8000);
    }

    // The first call keeps the screen while another rings in; the waiting call rings on through
    // the first call's updates, until it is answered.
    void waitingCallAnswered_data()
    {
        // Only "far end holds" is compared in the test; any other value takes the mute branch.
        QTest::addColumn<QString>("update");
        QTest::newRow("the first far end holds and resumes") << "far end holds";
        QTest::newRow("the user mutes and unmutes") << "mute";
    }
    // Alice is the call on screen and carol rings in beside her. The first call is then changed
    // and changed back, the waiting one answered and ended, and the first resumed, with the ids
    // `first` and `second` followed through both slots.
    void waitingCallAnswered()
    {
        QFETCH(QString, update);
        auto f = fixture();
        auto alice = farEnd(QStringLiteral("alice"), aliceTone),
             carol = farEnd(QStringLiteral("carol"), carolTone);
        QVERIFY(registeredWith(*f, { alice.get(), carol.get() }));
        QVERIFY(answeredFrom(*f, *alice));
        const QString first = f->state().currentSession->id;
        QTRY_VERIFY_WITH_TIMEOUT(f->confirmed(), 5000);

        auto waiting = carol->service->makeCall(QStringLiteral("bob"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(ringsBeside(*f, first, CallStatus::Active), 10000);
        // While it waits, the second call sits in `consultSession`. Its id is taken now because
        // answering moves it to the other slot.
        const QString second = f->state().consultSession->id;
        if (update == "far end holds") {
            alice->service->toggleHold();
            // A hold by the far end shows as Held on the user's side too, though the user held
            // nothing. Both ends are awaited before the ring is checked.
            QTRY_VERIFY_WITH_TIMEOUT(
                alice->lastIs(CallStatus::Held) && f->state().currentSession->status == CallStatus::Held,
                5000);
            QVERIFY(ringsBeside(*f, first, CallStatus::Held));
            alice->service->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(
                alice->lastIs(CallStatus::Active) && shows(*f, first, CallStatus::Active), 5000);
        } else {
            f->controller->toggleMute();
            QTRY_VERIFY_WITH_TIMEOUT(f->state().currentSession->isMuted, 5000);
            QVERIFY(ringsBeside(*f, first, CallStatus::Active));
            f->controller->toggleMute();
            QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession->isMuted, 5000);
        }
        // A late effect of the update could still stop the ring, and a check made at once would
        // miss it.
        QTest::qWait(300);
        QVERIFY(ringsBeside(*f, first, CallStatus::Active));
        // The waiting call is named by its id because the call on screen is still the first one.
        f->controller->answerCall(second);

        // The first caller is held and never hears the second conversation.
        QTRY_VERIFY_WITH_TIMEOUT(
            shows(*f, second, CallStatus::Active) && carol->lastIs(CallStatus::Active), 10000);
        QVERIFY(!f->ringtone().isCurrent(RingtoneType::Incoming));
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Held), 5000);
        // Answering swaps the slots: carol's call is now in `currentSession`, and alice's, held,
        // in `consultSession`.
        QVERIFY(f->state().consultSession && f->state().consultSession->id == first);
        QTRY_VERIFY_WITH_TIMEOUT(carol->heard(userTone) > 0.1 && userHears(*f, carolTone), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(alice->heard(userTone) < 0.01, 3000);

        // The second call ends: the first is shown again, still held until the user resumes it.
        carol->service->hangupCurrentCall(486);
        QTRY_VERIFY_WITH_TIMEOUT(shows(*f, first, CallStatus::Held), 8000);
        QVERIFY(f->state().currentSession->isOnHold);
        QVERIFY(!f->state().consultSession);
        // Gives an unwanted automatic resume time to happen. Checking alice straight away would
        // prove nothing, as she was held already.
        QTest::qWait(300);
        QVERIFY(alice->lastIs(CallStatus::Held));
        f->controller->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(
            shows(*f, first, CallStatus::Active) && alice->lastIs(CallStatus::Active), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(alice->heard(userTone) > 0.1, 8000);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended), 8000);
    }

    void firstCallEndsWhileTheSecondRings_data()
    {
        QTest::addColumn<bool>("userHangsUp");
        QTest::newRow("the first far end hangs up") << false;
        QTest::newRow("the user hangs up the first call") << true;
    }
    // Alice is talking and carol rings when the first call ends, from either side. The waiting
    // call has to move from `consultSession` to `currentSession` while still ringing, and then be
    // answered like any single call.
    void firstCallEndsWhileTheSecondRings()
    {
        QFETCH(bool, userHangsUp);
        auto f = fixture();
        auto alice = farEnd(QStringLiteral("alice"), aliceTone),
             carol = farEnd(QStringLiteral("carol"), carolTone);
        QVERIFY(registeredWith(*f, { alice.get(), carol.get() }));
        QVERIFY(answeredFrom(*f, *alice));
        const QString first = f->state().currentSession->id;

        auto waiting = carol->service->makeCall(QStringLiteral("bob"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(ringsBeside(*f, first, CallStatus::Active), 10000);
        const QString second = f->state().consultSession->id;
        // In both branches the end concerns the first call. The user's hangup must not decline the
        // one that is ringing.
        if (userHangsUp)
            QVERIFY(f->controller->hangup(QStringLiteral("active_call_button")));
        else
            alice->service->hangupCurrentCall(486);
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended), 8000);

        // Still ringing, with its tone, and it can be answered.
        QTest::qWait(300);
        QVERIFY(shows(*f, second, CallStatus::Ringing));
        QVERIFY(!f->state().consultSession);
        QVERIFY(f->ringtone().isPlaying());
        QCOMPARE(f->ringtone().currentType(), RingtoneType::Incoming);
        // No id is needed here, since the ringing call has become the call on screen.
        f->controller->answer();
        QTRY_VERIFY_WITH_TIMEOUT(
            shows(*f, second, CallStatus::Active) && carol->lastIs(CallStatus::Active), 10000);
        QVERIFY(!f->ringtone().isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(carol->heard(userTone) > 0.1 && userHears(*f, carolTone), 8000);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession && carol->lastIs(CallStatus::Ended), 8000);
    }

    // A consultation that fails says why beside the first call, which stays held (Resume lit)
    // and hears nothing of the user until resumed.
    void consultationThatFailsSaysWhy_data()
    {
        // `reason` is the text shown to the user. Carol's 486 must read "Busy", and a number with
        // no one registered behind it "Number not found".
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("busy") << "carol"
                              << "Busy";
        QTest::newRow("not registered") << "699"
                                        << "Number not found";
    }
    void consultationThatFailsSaysWhy()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        auto f = fixture();
        auto alice = farEnd(QStringLiteral("alice"), aliceTone),
             carol = farEnd(QStringLiteral("carol"), carolTone);
        // Carol turns down every call with 486, the SIP code for busy. Passing `s.id` aims the
        // refusal at the call that has just come in.
        carol->service->onIncomingCall
            = [&](const CallSession &s) { carol->service->hangupCurrentCall(486, s.id); };
        QVERIFY(registeredWith(*f, { alice.get(), carol.get() }));
        QVERIFY(answeredFrom(*f, *alice));
        const QString first = f->state().currentSession->id;
        QTest::qWait(200); // the ACK on its way: only a confirmed call can be held

        QCOMPARE(settle(f->controller->initiateAttendedTransfer(target)).value, std::optional(true));
        // The ended call is shown for a short while only, so the checks on its reason and number
        // follow at once, with no wait between them.
        QTRY_VERIFY_WITH_TIMEOUT(f->state().endedSecondCall, 10000);
        QCOMPARE(f->state().endedSecondCall->endReasonText(), reason);
        QCOMPARE(f->state().endedSecondCall->remoteNumber, target);
        QVERIFY(!f->state().consultSession);
        QVERIFY(!f->state().isTransferring);
        QVERIFY(shows(*f, first, CallStatus::Held));
        QVERIFY(f->state().currentSession->isOnHold);
        // A refusal that comes at once can overtake the far end's answer to the hold.
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Held), 5000);
        // What was on its way at the hold has played out; from then on nothing reaches the held party.
        QTRY_VERIFY_WITH_TIMEOUT(alice->heard(userTone) < 0.01, 3000);
        // The wait above is satisfied by the first quiet sample. This one wants every sample over
        // a whole second quiet, so a short burst of the user's voice fails it.
        QVERIFY(loudestOver(1s, [&] { return alice->heard(userTone); }) < 0.01);
        // Told for a moment, then gone; the first call is still held.
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().endedSecondCall, 5000);
        QVERIFY(shows(*f, first, CallStatus::Held));

        f->controller->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(
            shows(*f, first, CallStatus::Active) && alice->lastIs(CallStatus::Active), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(alice->heard(userTone) > 0.1 && userHears(*f, aliceTone), 8000);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended) && !f->state().currentSession, 8000);
    }

    // Resume on the held call during a consultation holds the consultation: one call is live.
    void resumeDuringConsultationSwaps()
    {
        // Alice is held and carol is the live consultation when the user resumes alice. The slots
        // stay as they are and only the hold moves: alice becomes Active in `currentSession`,
        // carol Held in `consultSession`.
        auto f = fixture();
        auto alice = farEnd(QStringLiteral("alice"), aliceTone),
             carol = farEnd(QStringLiteral("carol"), carolTone);
        carol->service->onIncomingCall = [&](const CallSession &s) { carol->service->answer(s.id); };
        QVERIFY(registeredWith(*f, { alice.get(), carol.get() }));
        QVERIFY(answeredFrom(*f, *alice));
        const QString first = f->state().currentSession->id;
        // Time for the first call to be confirmed, without which it could not be held for the
        // consultation.
        QTest::qWait(200);
        QCOMPARE(settle(f->controller->initiateAttendedTransfer(QStringLiteral("carol"))).value,
            std::optional(true));
        QTRY_VERIFY_WITH_TIMEOUT(f->state().consultSession
                && f->state().consultSession->status == CallStatus::Active
                && carol->lastIs(CallStatus::Active),
            10000);
        // Carol must have heard the user before the swap. Otherwise her silence later could just
        // mean that her audio never started.
        QTRY_VERIFY_WITH_TIMEOUT(carol->heard(userTone) > 0.1, 8000);

        // Acts on the call on screen, which is alice's held one, although the engine is talking to
        // carol at this moment.
        f->controller->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(
            shows(*f, first, CallStatus::Active) && alice->lastIs(CallStatus::Active), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f->state().consultSession
                && f->state().consultSession->status == CallStatus::Held && carol->lastIs(CallStatus::Held),
            5000);
        QTRY_VERIFY_WITH_TIMEOUT(alice->heard(userTone) > 0.1 && userHears(*f, aliceTone), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(carol->heard(userTone) < 0.01, 3000);
        QVERIFY(loudestOver(1500ms, [&] { return carol->heard(userTone); }) < 0.01);

        // The first hangup ends alice's call and leaves the consultation as the current one; the
        // second hangup, with the same button, then ends carol's.
        QVERIFY(f->controller->hangup(QStringLiteral("active_call_button")));
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(f->state().currentSession, 5000);
        QVERIFY(f->controller->hangup(QStringLiteral("active_call_button")));
        QTRY_VERIFY_WITH_TIMEOUT(carol->lastIs(CallStatus::Ended) && !f->state().currentSession, 8000);
    }

    // Moved only when the far end took the call on; else the call is as it was.
    void blindTransferSucceedsOnlyWhenTheCallMoved_data()
    {
        QTest::addColumn<QString>("farEnd");
        QTest::addColumn<bool>("heldFirst");
        QTest::addColumn<bool>("moved");
        // Empty in the rows where the call moves, since it is read only after a failed transfer.
        QTest::addColumn<QString>("told"); // the far end's reason, in words
        QTest::newRow("refused, call active") << "refuses" << false << false << "603 Decline";
        QTest::newRow("refused, call held") << "refuses" << true << false << "603 Decline";
        QTest::newRow("target answers") << "target answers" << false << true << "";
        QTest::newRow("target answers, call held") << "target answers" << true << true << "";
        QTest::newRow("target busy, call held") << "target busy" << true << false << "Busy";
    }
    // Alice calls in, perhaps gets held, and is then sent to carol. What counts is the final
    // outcome and not that the request was taken: in the "target busy" row alice accepts, yet the
    // transfer must report false because carol refuses her.
    void blindTransferSucceedsOnlyWhenTheCallMoved()
    {
        QFETCH(QString, farEnd);
        QFETCH(bool, heldFirst);
        QFETCH(bool, moved);
        QFETCH(QString, told);
        auto f = fixture();
        // `this->` is needed because QFETCH has just declared a local string called `farEnd`,
        // which hides the method.
        auto carol = this->farEnd(QStringLiteral("carol"), carolTone);
        Transferee alice(m_peers.kamailio, m_ice);
        QVERIFY(registeredWith(*f, { carol.get() }));
        QTRY_VERIFY_WITH_TIMEOUT(alice.agent.isRegistered(), 10000);
        // Without this handler alice turns the request down, which is where the 603 Decline of the
        // "refuses" rows comes from.
        if (farEnd != "refuses")
            alice.recorder.onRefer = [](sipua::IncomingRefer &refer) { refer.accept(); };
        carol->service->onIncomingCall = [&](const CallSession &s) {
            // Both arms of a conditional must have matching types, hence the cast to void on the
            // second.
            farEnd == "target answers" ? carol->service->answer(s.id)
                                       : void(carol->service->hangupCurrentCall(486, s.id));
        };

        alice.agent.call({ QStringLiteral("bob"), KamailioServer::domain });
        QTRY_VERIFY_WITH_TIMEOUT(f->shownStatus() == CallStatus::Ringing, 10000);
        f->controller->answer();
        QTRY_VERIFY_WITH_TIMEOUT(f->shownStatus() == CallStatus::Active, 10000);
        const QString call = f->state().currentSession->id;
        QTRY_VERIFY_WITH_TIMEOUT(f->confirmed(), 5000);
        if (heldFirst) {
            f->controller->toggleHold();
            QTRY_VERIFY_WITH_TIMEOUT(shows(*f, call, CallStatus::Held), 5000);
        }

        // Waits up to 20 s because the result comes only after alice has tried to reach carol.
        // Here false is a proper outcome, and differs from no value at all.
        QCOMPARE(
            settle(f->controller->blindTransfer(QStringLiteral("carol")), 20s).value, std::optional(moved));
        QVERIFY(!f->state().isTransferring);
        if (moved) {
            QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(
                carol->lastIs(CallStatus::Active) && alice.talksTo(QStringLiteral("carol")), 8000);
            // The transferred parties talk to each other.
            QTRY_VERIFY_WITH_TIMEOUT(
                carol->heard(aliceTone) > 0.1 && alice.hearsOn(QStringLiteral("carol"), carolTone), 8000);
        } else {
            // For a refusal the status reads "Failed: 603 Decline", while transferRefusal() gives
            // the bare "603 Decline".
            QCOMPARE(f->state().transferStatus, std::optional(QStringLiteral("Failed: ") + told));
            QCOMPARE(f->controller->transferRefusal(), std::optional(told));
            // A failed transfer must neither resume a held call nor leave an active one on hold.
            // The controller's state and the engine's own session are compared separately, so a
            // disagreement between them is caught.
            QVERIFY(shows(*f, call, heldFirst ? CallStatus::Held : CallStatus::Active));
            QCOMPARE(f->state().currentSession->isOnHold, heldFirst);
            QCOMPARE(f->service->currentSession()->status, heldFirst ? CallStatus::Held : CallStatus::Active);
            QVERIFY(f->controller->hangup(QStringLiteral("active_call_button")));
            QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 8000);
        }
    }

    // The held caller merged into the room, then the consultation sent there, then the user
    // joins: all three hear each other.
    void consultationMergedIntoTheConference()
    {
        // Bob starts with two calls and ends with one to the room, in three steps: merging sends
        // alice there and leaves carol as the current call, transferToConference sends carol, and
        // dialConference brings in the user.
        auto f = fixture();
        ConferenceRoom conference(m_peers.kamailio, m_ice);
        Transferee alice(m_peers.kamailio, m_ice),
            carol(m_peers.kamailio, m_ice, QStringLiteral("carol"), carolTone);
        // Both parties are sent to the room by a transfer request, and each must accept its own
        // for the steps below to succeed.
        for (Transferee *t : { &alice, &carol })
            t->recorder.onRefer = [](sipua::IncomingRefer &refer) { refer.accept(); };
        // The list is empty because alice and carol are not FarEnd objects here; their
        // registration and the room's are awaited separately below.
        QVERIFY(registeredWith(*f, {}));
        QTRY_VERIFY_WITH_TIMEOUT(conference.service.status() == SipConnectionStatus::Registered
                && alice.agent.isRegistered() && carol.agent.isRegistered(),
            10000);

        alice.agent.call({ QStringLiteral("bob"), KamailioServer::domain });
        QTRY_VERIFY_WITH_TIMEOUT(f->shownStatus() == CallStatus::Ringing, 10000);
        f->controller->answer();
        QTRY_VERIFY_WITH_TIMEOUT(f->shownStatus() == CallStatus::Active, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f->confirmed(), 5000);
        QCOMPARE(settle(f->controller->initiateAttendedTransfer(QStringLiteral("carol"))).value,
            std::optional(true));
        QVERIFY(carol.answerRinging());
        QTRY_VERIFY_WITH_TIMEOUT(
            f->state().consultSession && f->state().consultSession->status == CallStatus::Active, 10000);
        const QString consultation = f->state().consultSession->id;

        // No room stored yet: nothing is sent anywhere.
        QCOMPARE(settle(f->controller->mergeCallsToConference()).value, std::optional(false));
        QVERIFY(f->state().consultSession);
        f->controller->setConferenceExtension(room.name);
        QCOMPARE(settle(f->controller->mergeCallsToConference(), 20s).value, std::optional(true));
        QTRY_VERIFY_WITH_TIMEOUT(alice.talksTo(room.name), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(shows(*f, consultation, CallStatus::Active), 5000);
        QVERIFY(!f->state().consultSession);
        QVERIFY(!f->state().isTransferring);

        QCOMPARE(settle(f->controller->transferToConference(room.name), 20s).value, std::optional(true));
        QTRY_VERIFY_WITH_TIMEOUT(carol.talksTo(room.name) && !f->state().currentSession, 8000);
        QCOMPARE(settle(f->controller->dialConference(room.name), 20s).value, std::optional(true));
        QCOMPARE(f->state().conferenceRoom, std::optional(room.name));

        // Serves the failure message only. A level of -1 means that there was no connection, which
        // a silent call's zero would not tell.
        const auto level = [&](double hz) {
            auto *pc = f->service->currentPeerConnection();
            return pc ? webrtc::playoutReport(*pc, hz).toneLevel : -1.0;
        };
        // On failure the message lists the levels of alice's, carol's and the user's own tone,
        // then the number at the other end or "none".
        QTRY_VERIFY2_WITH_TIMEOUT(userHears(*f, aliceTone) && userHears(*f, carolTone),
            qPrintable(
                QStringLiteral("%1 %2 %3 %4")
                    .arg(level(aliceTone))
                    .arg(level(carolTone))
                    .arg(level(userTone))
                    .arg(f->state().currentSession ? f->state().currentSession->remoteNumber : "none")),
            8000);
        QTRY_VERIFY_WITH_TIMEOUT(
            alice.hearsOn(room.name, carolTone) && alice.hearsOn(room.name, userTone), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(
            carol.hearsOn(room.name, aliceTone) && carol.hearsOn(room.name, userTone), 8000);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 8000);
    }

    // The room is left with its call: a later ordinary call shows no conference.
    void theRoomIsLeftWithItsCall_data()
    {
        QTest::addColumn<bool>("userHangsUp");
        QTest::newRow("the user hangs up") << true;
        QTest::newRow("the room ends the call") << false;
    }
    // The room name is kept beside the session and not in it, so ending the call has to clear it,
    // whichever side hangs up. An ordinary call on the same controller then checks that it does
    // not come back.
    void theRoomIsLeftWithItsCall()
    {
        QFETCH(bool, userHangsUp);
        auto f = fixture();
        ConferenceRoom conference(m_peers.kamailio, m_ice);
        auto alice = farEnd(QStringLiteral("alice"), aliceTone);
        QVERIFY(registeredWith(*f, { alice.get() }));
        QTRY_VERIFY_WITH_TIMEOUT(conference.service.status() == SipConnectionStatus::Registered, 10000);
        QCOMPARE(settle(f->controller->dialConference(room.name), 20s).value, std::optional(true));
        QCOMPARE(f->state().conferenceRoom, std::optional(room.name));
        if (userHangsUp)
            QVERIFY(f->controller->hangup(QStringLiteral("active_call_button")));
        else
            conference.service.hangupCurrentCall(486);
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 8000);
        QCOMPARE(f->state().conferenceRoom, std::nullopt);

        QVERIFY(answeredFrom(*f, *alice));
        QCOMPARE(f->state().conferenceRoom, std::nullopt);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Ended), 8000);
    }

    void conferenceJoinTimeOutEndsTheAttempt()
    {
        SipControllerTimings timings = fastTimings();
        // Short enough for a test, yet it leaves time for the call to reach carol and ring there
        // before the controller gives up.
        timings.conferenceAnswerWait = 1500ms;
        auto f = fixture(timings);
        // This local hides the file's `room` account: here carol plays a room that no one answers
        // for.
        auto room = farEnd(QStringLiteral("carol"), carolTone); // rings and never answers
        QVERIFY(registeredWith(*f, { room.get() }));
        QCOMPARE(settle(f->controller->dialConference(QStringLiteral("carol"))).value, std::optional(false));
        // The incoming call proves that the dial got through to carol, so the false above comes
        // from waiting in vain and not from a number that could not be reached. Her call must also
        // be ended, not left ringing.
        QTRY_VERIFY_WITH_TIMEOUT(!room->incoming.isEmpty() && room->lastIs(CallStatus::Ended), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
        QCOMPARE(f->state().conferenceRoom, std::nullopt);
    }
};

// Runs the tests on a QCoreApplication: there is an event loop for the waits, but no display is
// needed.
QTEST_GUILESS_MAIN(TestTwoCalls)
#include "tst_two_calls.moc"
