// A busy desk with the real engine and media through a real Kamailio: a third caller while two
// calls are up, a hold for a waiting call that the far end takes or refuses, a transfer target
// that rings for long. What the user sees and what every far end hears is watched over the
// whole of each step, not at one moment.
#include "controller_fixture.h"

#include "call_parties.h"
#include "olvex/test/call_peers.h"
#include "olvex/test/settle.h"

#include <QElapsedTimer>

using namespace olvex;
using namespace olvex::testing;

namespace {

constexpr double deskTone = 550;
const QString deskUser = test::KamailioServer::dialableUser().name;

// Runs the event loop for `window`, calling `sample` every 20 ms; each tone level covers the
// last 100 ms, so the samples see every moment of the window.
void watch(std::chrono::milliseconds window, const std::function<void()> &sample)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < window.count()) {
        sample();
        QTest::qWait(20);
    }
    sample();
}

} // namespace

class TestBusyDesk : public QObject {
    Q_OBJECT

    olvex::test::CallPeers m_peers;
    QList<IceServerEntry> m_ice;

    std::unique_ptr<ControllerFixture> fixture(SipServiceOptions options = testEngineOptions())
    {
        return std::make_unique<ControllerFixture>(
            m_peers.kamailio, m_ice, fastTimings(), fastMonitor(), true, std::move(options));
    }
    std::unique_ptr<FarEnd> farEnd(const QString &user, double hz)
    {
        return std::make_unique<FarEnd>(m_peers.kamailio, user, m_ice, hz);
    }

    // The user answers the call ringing in; true once the dialog is confirmed.
    static bool answered(ControllerFixture &f)
    {
        if (!QTest::qWaitFor([&] { return f.shownStatus() == CallStatus::Ringing; }, 10000))
            return false;
        f.controller->answer();
        return QTest::qWaitFor([&] { return f.shownStatus() == CallStatus::Active && f.confirmed(); }, 10000);
    }

    // A second call rings in from `caller` and the user answers it; its id.
    static QString waitingCallAnswered(ControllerFixture &f, FarEnd &caller, const QString &first)
    {
        auto call = caller.service->makeCall(QStringLiteral("bob"), std::nullopt);
        // It rings beside the first call, which keeps the screen.
        const auto &waiting = f.state().consultSession;
        if (!QTest::qWaitFor(
                [&] { return waiting && waiting->id != first && waiting->status == CallStatus::Ringing; },
                10000))
            return {};
        const QString second = waiting->id;
        f.controller->answerCall(second);
        return second;
    }

    static bool shows(const std::optional<CallSession> &s, const QString &id, CallStatus status)
    {
        return s && s->id == id && s->status == status;
    }

    // How loud `hz` reaches the user on the call `id`, or on the call the engine acts on.
    static double userHeard(const ControllerFixture &f, double hz, const QString &id = {})
    {
        sipua::Call *call = id.isEmpty() ? f.service->currentCall() : f.service->callById(id);
        const auto *session = call ? qobject_cast<WebRtcMediaSession *>(call->mediaSession()) : nullptr;
        return session && session->peerConnection()
            ? webrtc::playoutReport(*session->peerConnection(), hz).toneLevel
            : 0.0;
    }

private slots:
    void initTestCase()
    {
        OLVEX_START_CALL_PEERS(m_peers);
        m_ice = { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
    }

    // Refused busy at once: nothing of it on the screen or in the speaker, both calls as they were.
    void thirdCallerWhileTwoCallsAreUp_data()
    {
        QTest::addColumn<bool>("consultation");
        QTest::newRow("a consultation under way") << true;
        QTest::newRow("a waiting call answered") << false;
    }
    void thirdCallerWhileTwoCallsAreUp()
    {
        QFETCH(bool, consultation);
        auto f = fixture();
        auto alice = farEnd(QStringLiteral("alice"), aliceTone),
             carol = farEnd(QStringLiteral("carol"), carolTone);
        auto desk = farEnd(deskUser, deskTone);
        QVERIFY(registeredWith(*f, { alice.get(), carol.get(), desk.get() }));
        auto call = alice->service->makeCall(QStringLiteral("bob"), std::nullopt);
        QVERIFY(answered(*f));
        const QString first = f->state().currentSession->id;
        QString live;
        if (consultation) {
            QCOMPARE(settle(f->controller->initiateAttendedTransfer(QStringLiteral("carol"))).value,
                std::optional(true));
            QTRY_VERIFY_WITH_TIMEOUT(!carol->incoming.isEmpty(), 10000);
            carol->service->answer(carol->incoming.last().id);
            QTRY_VERIFY_WITH_TIMEOUT(
                f->state().consultSession && f->state().consultSession->status == CallStatus::Active, 10000);
            live = f->state().consultSession->id;
        } else {
            live = waitingCallAnswered(*f, *carol, first);
            QVERIFY(!live.isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(shows(f->state().currentSession, live, CallStatus::Active), 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(alice->lastIs(CallStatus::Held) && carol->lastIs(CallStatus::Active), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(carol->heard(userTone) > 0.1 && userHeard(*f, carolTone, live) > 0.1, 8000);
        const auto heldShown
            = [&] { return consultation ? f->state().currentSession : f->state().consultSession; };
        const auto liveShown
            = [&] { return consultation ? f->state().consultSession : f->state().currentSession; };

        auto third = desk->service->makeCall(QStringLiteral("bob"), std::nullopt);
        bool calmScreen = true, quietRing = true;
        double aliceHeard = 0, userHeardDesk = 0;
        watch(3000ms, [&] {
            calmScreen = calmScreen && shows(heldShown(), first, CallStatus::Held)
                && shows(liveShown(), live, CallStatus::Active);
            quietRing = quietRing && !f->ringtone().isPlaying();
            aliceHeard = std::max(aliceHeard, alice->heard(userTone));
            userHeardDesk
                = std::max({ userHeardDesk, userHeard(*f, deskTone, live), userHeard(*f, deskTone, first) });
        });
        QVERIFY(calmScreen);
        QVERIFY(quietRing);
        QVERIFY2(aliceHeard < 0.02, qPrintable(QString::number(aliceHeard)));
        QVERIFY2(userHeardDesk < 0.02, qPrintable(QString::number(userHeardDesk)));
        // The third caller hears busy; the conversation goes on.
        QVERIFY(desk->lastIs(CallStatus::Ended));
        QCOMPARE(desk->updates.last().endReason, std::optional(QStringLiteral("Busy")));
        QVERIFY(desk->incoming.isEmpty());
        QVERIFY(alice->lastIs(CallStatus::Held) && carol->lastIs(CallStatus::Active));
        QVERIFY(carol->heard(userTone) > 0.1 && userHeard(*f, carolTone, live) > 0.1);

        carol->service->hangupCurrentCall(486);
        QTRY_VERIFY_WITH_TIMEOUT(
            shows(f->state().currentSession, first, CallStatus::Held) && !f->state().consultSession, 8000);
        alice->service->hangupCurrentCall(486);
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession && alice->lastIs(CallStatus::Ended), 8000);
    }

    // Answering a waiting call holds the first; its far end hears nothing of the new
    // conversation, whether it takes the hold or refuses it.
    void holdForAWaitingCall_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("the first far end takes the hold") << false;
        QTest::newRow("the first far end refuses the hold") << true;
    }
    void holdForAWaitingCall()
    {
        QFETCH(bool, refused);
        auto f = fixture();
        Transferee alice(m_peers.kamailio, m_ice);
        if (refused)
            alice.recorder.onReinvite = [](sipua::ReinviteOffer &offer) { offer.reject(488); };
        auto carol = farEnd(QStringLiteral("carol"), carolTone);
        QVERIFY(registeredWith(*f, { carol.get() }));
        QTRY_VERIFY_WITH_TIMEOUT(alice.agent.isRegistered(), 10000);
        alice.agent.call({ QStringLiteral("bob"), test::KamailioServer::domain });
        QVERIFY(answered(*f));
        const QString first = f->state().currentSession->id;
        QTRY_VERIFY_WITH_TIMEOUT(alice.hearsOn(QStringLiteral("bob"), userTone), 8000);

        const QString second = waitingCallAnswered(*f, *carol, first);
        QVERIFY(!second.isEmpty());
        // What was said before the answer is still on its way (jitter buffer, and the 100 ms a level covers).
        QTest::qWait(250);
        double aliceHeard = 0;
        watch(3000ms,
            [&] { aliceHeard = std::max(aliceHeard, alice.levelOn(QStringLiteral("bob"), userTone)); });
        QVERIFY2(aliceHeard < 0.02, qPrintable(QString::number(aliceHeard)));
        QTRY_VERIFY_WITH_TIMEOUT(shows(f->state().currentSession, second, CallStatus::Active), 5000);
        QVERIFY(carol->heard(userTone) > 0.1 && userHeard(*f, carolTone) > 0.1);
        const auto held = f->state().consultSession;
        QVERIFY(held && held->id == first);
        // A refused hold is a live call again, muted, and says so.
        QCOMPARE(held->status, refused ? CallStatus::Active : CallStatus::Held);
        QCOMPARE(held->isOnHold, !refused);
        QCOMPARE(held->holdRefused, refused);
        QCOMPARE(held->isMuted, refused);

        carol->service->hangupCurrentCall(486);
        QTRY_VERIFY_WITH_TIMEOUT(
            f->state().currentSession && f->state().currentSession->id == first && !f->state().consultSession,
            8000);
        aliceHeard = 0;
        watch(500ms,
            [&] { aliceHeard = std::max(aliceHeard, alice.levelOn(QStringLiteral("bob"), userTone)); });
        QVERIFY2(aliceHeard < 0.02, qPrintable(QString::number(aliceHeard)));
        // Back on the first call, the user speaks again on purpose: an unmute, or a resume.
        refused ? f->controller->toggleMute() : f->controller->toggleHold();
        QTRY_VERIFY_WITH_TIMEOUT(shows(f->state().currentSession, first, CallStatus::Active)
                && !f->state().currentSession->isMuted && !f->state().currentSession->holdRefused,
            5000);
        QTRY_VERIFY_WITH_TIMEOUT(alice.hearsOn(QStringLiteral("bob"), userTone), 8000);
        f->controller->hangup(QStringLiteral("active_call_button"));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 8000);
    }

    // The target rings three times longer than the bound for the first NOTIFY; the transferee's
    // NOTIFYs keep the transfer waiting, and the call moves when the target answers.
    void transferTargetThatRingsLong()
    {
        SipServiceOptions options = testEngineOptions();
        options.transferOutcomeTimeout = 1500ms;
        auto f = fixture(options);
        Transferee alice(m_peers.kamailio, m_ice);
        alice.recorder.onRefer = [](sipua::IncomingRefer &refer) { refer.accept(); };
        auto carol = farEnd(QStringLiteral("carol"), carolTone);
        carol->service->onIncomingCall = [&](const CallSession &s) {
            QTimer::singleShot(4500ms, carol->service.get(), [&, id = s.id] { carol->service->answer(id); });
        };
        QVERIFY(registeredWith(*f, { carol.get() }));
        QTRY_VERIFY_WITH_TIMEOUT(alice.agent.isRegistered(), 10000);
        alice.agent.call({ QStringLiteral("bob"), test::KamailioServer::domain });
        QVERIFY(answered(*f));

        QCOMPARE(
            settle(f->controller->blindTransfer(QStringLiteral("carol")), 20s).value, std::optional(true));
        QVERIFY(
            !f->state().transferStatus || !f->state().transferStatus->startsWith(QStringLiteral("Failed")));
        QTRY_VERIFY_WITH_TIMEOUT(!f->state().currentSession, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            carol->lastIs(CallStatus::Active) && alice.talksTo(QStringLiteral("carol")), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(
            carol->heard(aliceTone) > 0.1 && alice.hearsOn(QStringLiteral("carol"), carolTone), 8000);
    }
};

QTEST_GUILESS_MAIN(TestBusyDesk)
#include "tst_busy_desk.moc"
