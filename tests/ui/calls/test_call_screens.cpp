#include "controller_fixture.h"

#include "olvex/test/call_peers.h"
#include "olvex/test/log_capture.h"
#include "ua_recorder.h"

#include "features/sip/data/webrtc_media_session.h"

#include "core/routing/navigator_key.h"
#include "core/routing/router.h"
#include "features/app_shell/router/app_router.h"

#include <olvex/test/quick_window.h>
#include <olvex/test/settle.h>
#include <olvex/test/sink_recorder.h>

#include "shared/widgets/lasting_message.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

using namespace olvex;
using namespace olvex::testing;
using olvex::test::KamailioServer;
namespace sipua = olvex::sipua;

namespace {

// Bob's routed application in a window, with the controller the screens read (the real engine
// on Kamailio) and Alice, a bare engine, at the far end.
struct CallScreens : QuickWindow {
    ControllerFixture &f;

    explicit CallScreens(ControllerFixture &fixture)
        : QuickWindow(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.AppShell
            ApplicationWindow {
                width: 480; height: 800; visible: true
                RoutedContent { anchors.fill: parent }
            })",
            QSize(480, 800))
        , f(fixture)
    {
    }

    // Two clicks in a row on the same item, as a double click lands on a button.
    void doubleClick(const QString &name)
    {
        QQuickItem *item = find(name);
        QVERIFY(item);
        clickItem(item);
        clickItem(item);
    }
    Router &router() { return *f.container.read(routerProvider).router(); }
    SipController &controller() { return f.container.read(sipControllerProvider); }
    bool at(const QString &location)
    {
        return QTest::qWaitFor([&] { return router().location() == location; }, 10000);
    }
    std::optional<CallStatus> shown()
    {
        return controller().state().currentSession
            ? std::optional(controller().state().currentSession->status)
            : std::nullopt;
    }
    bool shows(CallStatus status)
    {
        return QTest::qWaitFor([&] { return shown() == status; }, 10000);
    }

    // Each of these controls is shown whole inside the window, and no message lies over it.
    QString unreachable(const QStringList &controls) const
    {
        QList<QRectF> messages;
        for (const char *name : { "messageBarText", "lastingMessageStrip" }) {
            for (QQuickItem *item : findAll(QString::fromLatin1(name)))
                messages << sceneRect(item->objectName() == u"messageBarText" ? item->parentItem() : item);
        }
        QStringList faults;
        for (const QString &name : controls) {
            QQuickItem *item = find(name);
            if (!item)
                faults << name + " is not shown";
            else if (!inside(item))
                faults << name + " lies outside the window";
            else if (std::any_of(messages.begin(), messages.end(),
                         [&](const QRectF &m) { return m.intersects(sceneRect(item)); }))
                faults << name + " is covered by a message";
        }
        return faults.join(QStringLiteral("; "));
    }
};

// A transferee that is a plain user agent and follows the REFER.
struct Transferee {
    std::shared_ptr<platform::WebRtcMedia> media = testMedia(440);
    sipua::UserAgent agent { std::make_shared<WebRtcMediaSessionFactory>(*media) };
    UaRecorder recorder;

    explicit Transferee(const olvex::test::CallPeers &peers)
    {
        recorder.onRefer = [](sipua::IncomingRefer &refer) { refer.accept(); };
        agent.addListener(&recorder);
        sipua::UaSettings settings;
        settings.webSocketUrl = peers.kamailio.webSocketUrl();
        settings.address = { "alice", KamailioServer::domain };
        settings.authorizationUser = "alice";
        settings.password = KamailioServer::user("alice").password;
        settings.iceServers = { { { peers.stunUrl() }, {}, {} } };
        agent.start(settings);
    }
    ~Transferee() { agent.stop(); }

    // Bob calls it on the call page; true once it answered.
    bool inCallWithBob(CallScreens &s)
    {
        if (!QTest::qWaitFor([&] { return agent.isRegistered(); }, 10000))
            return false;
        settle(s.controller().makeCall(QStringLiteral("alice"), std::nullopt));
        s.router().go(QStringLiteral("/call"));
        if (!QTest::qWaitFor(
                [&] { return recorder.newestCall() && recorder.newestCall()->isIncoming(); }, 10000))
            return false;
        recorder.newestCall()->answer();
        return s.shows(CallStatus::Active);
    }
};

const QStringList incomingControls { "answerButtonDisc", "answerButtonLabel", "declineButtonDisc",
    "declineButtonLabel" };
const QStringList callControls { "muteControlDisc", "keypadControlDisc", "speakerControlDisc",
    "holdControlDisc", "transferControlDisc", "conferenceControlDisc", "muteControlLabel",
    "conferenceControlLabel", "hangupButtonDisc" };

} // namespace

class TestCallScreens : public QObject {
    Q_OBJECT

    olvex::test::CallPeers m_peers;
    QList<IceServerEntry> m_ice;

    std::unique_ptr<ControllerFixture> fixture()
    {
        return std::make_unique<ControllerFixture>(
            m_peers.kamailio, m_ice, SipControllerTimings(), QualityMonitorIntervals());
    }
    // Signed in on "/phone" with both ends registered.
    bool ready(CallScreens &s, FarEnd &alice)
    {
        if (!s.at(QStringLiteral("/phone")))
            return false;
        settle(s.controller().initialize());
        return QTest::qWaitFor(
            [&] {
                return s.controller().state().status == SipConnectionStatus::Registered
                    && alice.service->status() == SipConnectionStatus::Registered;
            },
            10000);
    }

    // Bob calls `user` and shows the call page; true once the far end answered.
    static bool inCallWith(CallScreens &s, FarEnd &far, const QString &user)
    {
        settle(s.controller().makeCall(user, std::nullopt));
        s.router().go(QStringLiteral("/call"));
        if (!QTest::qWaitFor([&] { return !far.incoming.isEmpty(); }, 10000))
            return false;
        far.service->answer(far.incoming.last().id);
        return s.shows(CallStatus::Active);
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        OLVEX_START_CALL_PEERS(m_peers);
        m_ice = { IceServerEntry { { m_peers.stunUrl() }, std::nullopt, std::nullopt } };
    }

    // From the smallest window up, Answer, Decline, the six controls and hang-up stand whole in
    // the window (the caller gives up room, not the controls), and news on the call page lies
    // beside them, not over them.
    void callControlsStayInTheWindowAtEverySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(400, 300);
        QTest::newRow("short and wide") << QSize(900, 340);
        QTest::newRow("first start") << QSize(950, 700);
        QTest::newRow("large") << QSize(1600, 1000);
    }
    void callControlsStayInTheWindowAtEverySize()
    {
        QFETCH(QSize, size);
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        s.window->resize(size);
        QVERIFY(ready(s, alice));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');

        auto call = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QVERIFY(s.shows(CallStatus::Ringing));
        s.router().go(QStringLiteral("/incoming-call"));
        QVERIFY(s.waitFor("answerButtonDisc"));
        QVERIFY2(s.unreachable(incomingControls).isEmpty(), qPrintable(s.unreachable(incomingControls)));
        QVERIFY(s.find("incomingTitle") && s.inside(s.find("incomingTitle")));
        s.saveShot(QStringLiteral("incoming-") + tag);

        QVERIFY(s.click("answerButtonDisc"));
        QVERIFY(s.at(QStringLiteral("/call")));
        QVERIFY(s.shows(CallStatus::Active));
        QVERIFY(s.waitFor("hangupButtonDisc"));
        QVERIFY2(s.unreachable(callControls).isEmpty(), qPrintable(s.unreachable(callControls)));
        QVERIFY(s.find("callStatus") && s.inside(s.find("callStatus")));

        f->container.read(lastingMessageProvider)
            .show(QStringLiteral("Calling 600 for consultation..."), LastingMessage::Tone::Info);
        QTRY_VERIFY(s.find("lastingMessageText"));
        QCOMPARE(s.text("lastingMessageText"), QString("Calling 600 for consultation..."));
        QTRY_VERIFY2(s.unreachable(callControls).isEmpty(), qPrintable(s.unreachable(callControls)));
        s.saveShot(QStringLiteral("call-message-") + tag);

        QVERIFY(s.click("hangupButtonDisc"));
        QVERIFY(s.at(QStringLiteral("/phone")));
        // Off the call page the news floats over the page as before, for the rest of its time.
        QTRY_COMPARE(s.messageBarText(), QString("Calling 600 for consultation..."));
    }

    // The ring tone sounds at the speaker as soon as a call rings, the next call's too (a tone
    // restarted on an idle sound server once played silence), and stops with the answer.
    void everyIncomingCallRings()
    {
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("No sound server");
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));
        const QList<double> ringTone { 523.25, 659.25, 783.99, 1046.5 };

        for (int call = 1; call <= 2; ++call) {
            SinkRecorder sink;
            QVERIFY(sink.start());
            auto ringing = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
            QVERIFY(QTest::qWaitFor([&] { return s.shown() == CallStatus::Ringing; }, 10000));
            const qint64 rang = sink.now();
            QTest::qWait(1500);
            const std::optional<qint64> heard = sink.firstToneAt(ringTone, rang);
            QVERIFY2(heard,
                qPrintable(QStringLiteral("call %1 rang silent; loudest level %2")
                               .arg(call)
                               .arg(sink.loudest(rang))));
            // The first tone of a run also makes the player (measured 460 ms).
            QVERIFY2(*heard - rang < 600,
                qPrintable(QStringLiteral("call %1 heard after %2 ms").arg(call).arg(*heard - rang)));

            s.router().go(QStringLiteral("/incoming-call"));
            QVERIFY(s.waitFor("answerButtonDisc") && s.click("answerButtonDisc"));
            QVERIFY(s.shows(CallStatus::Active));
            const qint64 answered = sink.now();
            QTest::qWait(800);
            QVERIFY2(!sink.firstToneAt(ringTone, answered + 300), "still ringing after the answer");
            QVERIFY(s.waitFor("hangupButtonDisc") && s.click("hangupButtonDisc"));
            QVERIFY(s.at(QStringLiteral("/phone")));
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
            QTest::qWait(1000); // the sound server goes idle between the calls
        }
    }

    void outboundCallShowsTimerHoldsKeysAndHangsUp()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));

        settle(s.controller().makeCall(QStringLiteral("alice"), std::nullopt));
        s.router().go(QStringLiteral("/call"));
        QVERIFY(s.waitFor("callStatus"));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("callStatus"), QString("Calling..."), 5000);
        QCOMPARE(s.text("callTitle"), QString("alice"));
        QTRY_VERIFY_WITH_TIMEOUT(!alice.incoming.isEmpty(), 10000);
        alice.service->answer(alice.incoming.last().id);
        QVERIFY(s.shows(CallStatus::Active));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("callStatus"), QString("00:01"), 4000);
        s.saveShot(QStringLiteral("call-active"));

        QCOMPARE(s.text("holdControlLabel"), QString("Hold"));
        QVERIFY(s.click("holdControlDisc"));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("callStatus"), QString("On Hold"), 5000);
        QCOMPARE(s.text("holdControlLabel"), QString("Resume"));
        s.saveShot(QStringLiteral("call-held"));
        QVERIFY(s.click("holdControlDisc"));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("holdControlLabel"), QString("Hold"), 5000);
        QVERIFY(s.shows(CallStatus::Active));

        QString received;
        QTRY_VERIFY_WITH_TIMEOUT(alice.service->currentPeerConnection()
                && alice.service->currentPeerConnection()->connectionState()
                    == platform::PeerConnectionState::Connected,
            8000);
        alice.service->currentPeerConnection()->setEvents(
            { .dtmfReceived = [&](const QString &t) { received += t; } });
        QVERIFY(s.click("keypadControlDisc"));
        QVERIFY(s.waitFor("dtmfKey_1"));
        QVERIFY(!s.find("holdControlDisc"));
        for (const char *key : { "dtmfKey_1", "dtmfKey_2", "dtmfKey_#" })
            QVERIFY(s.click(key));
        QCOMPARE(s.text("dtmfEcho"), QString("12#"));
        QTRY_COMPARE_WITH_TIMEOUT(received, QString("12#"), 8000);
        s.saveShot(QStringLiteral("call-keypad"));
        QVERIFY(s.click("dtmfClose"));
        QVERIFY(!s.find("dtmfEcho"));

        // A double click hangs up once; the end of the call leads back to the phone page.
        s.doubleClick("hangupButtonDisc");
        QVERIFY(s.at(QStringLiteral("/phone")));
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
    }

    void inboundCallIsAnsweredOrDeclined_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("farEndHangsUp");
        QTest::newRow("answer, hang up here") << true << false;
        QTest::newRow("answer, far end hangs up") << true << true;
        QTest::newRow("decline") << false << false;
    }
    void inboundCallIsAnsweredOrDeclined()
    {
        QFETCH(bool, answer);
        QFETCH(bool, farEndHangsUp);
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));

        olvex::testing::SipWireCapture wire;
        auto call = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QVERIFY(s.shows(CallStatus::Ringing));
        s.router().go(QStringLiteral("/incoming-call"));
        QVERIFY(s.waitFor("answerButtonDisc"));
        QCOMPARE(s.text("incomingTitle"), QString("alice"));
        s.saveShot(QStringLiteral("incoming"));

        if (answer) {
            QVERIFY(s.click("answerButtonDisc"));
            QVERIFY(s.at(QStringLiteral("/call")));
            QVERIFY(s.shows(CallStatus::Active));
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active), 5000);
            if (farEndHangsUp)
                QVERIFY(alice.service->hangupCurrentCall(486).has_value());
            else
                QVERIFY(s.waitFor("hangupButtonDisc") && s.click("hangupButtonDisc"));
        } else {
            s.doubleClick("declineButtonDisc");
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(wire.countOf(QStringLiteral("SIP/2.0 603 Decline")) > 0, true, 5000);
        }
        // An ordinary end has nothing to tell: the page leaves at once.
        QElapsedTimer leaving;
        leaving.start();
        QVERIFY(s.at(QStringLiteral("/phone")));
        QVERIFY2(leaving.elapsed() < 1500, qPrintable(QString::number(leaving.elapsed())));
        QVERIFY(!s.controller().state().endedCall);
    }

    // A call that fails tells why on the call page for about two seconds, then leaves: the far
    // end turns it down with the row's status, or nobody has the number.
    void aFailedCallSaysWhyBeforeLeaving_data()
    {
        QTest::addColumn<QString>("callee");
        QTest::addColumn<int>("status"); // the far end's answer; 0: nobody is registered there
        QTest::addColumn<QString>("reason");
        QTest::newRow("busy") << "alice" << 486 << "Busy";
        QTest::newRow("busy everywhere") << "alice" << 600 << "Busy";
        QTest::newRow("declined") << "alice" << 603 << "Call failed: 603 Decline";
        QTest::newRow("nobody has the number") << "dave" << 0 << "Number not found";
    }
    void aFailedCallSaysWhyBeforeLeaving()
    {
        QFETCH(QString, callee);
        QFETCH(int, status);
        QFETCH(QString, reason);
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));

        settle(s.controller().makeCall(callee, std::nullopt));
        QVERIFY(s.at(QStringLiteral("/call")));
        if (status) {
            QTRY_VERIFY_WITH_TIMEOUT(!alice.incoming.isEmpty(), 10000);
            QVERIFY(alice.service->hangupCurrentCall(status).has_value());
        }
        QVERIFY(s.waitFor("callEndReason", 10000));
        QElapsedTimer told;
        told.start();
        QCOMPARE(s.text("callEndReason"), reason);
        QVERIFY(!s.find("hangupButton"));
        s.saveShot(
            QStringLiteral("call-ended-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QTest::qWait(1000);
        QCOMPARE(s.router().location(), QString("/call"));
        QVERIFY(s.at(QStringLiteral("/phone")));
        QVERIFY2(
            told.elapsed() >= 1500 && told.elapsed() < 4000, qPrintable(QString::number(told.elapsed())));
    }

    // A call goes on through a lost SIP connection (its audio does not pass the server): the page stays and
    // says that the phone line reconnects, in the smallest window too, until it is back.
    void aCallKeptThroughALostConnectionSaysSo()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        s.window->resize(QSize(400, 300));
        QVERIFY(ready(s, alice));
        settle(s.controller().makeCall(QStringLiteral("alice"), std::nullopt));
        QTRY_VERIFY_WITH_TIMEOUT(!alice.incoming.isEmpty(), 10000);
        alice.service->answer(alice.incoming.last().id);
        QVERIFY(s.shows(CallStatus::Active));
        QVERIFY(s.at(QStringLiteral("/call")));

        const auto restart = qScopeGuard([&] {
            if (!m_peers.kamailio.isRunning())
                QVERIFY(m_peers.kamailio.start());
        });
        QVERIFY(m_peers.kamailio.stop());
        QTRY_VERIFY_WITH_TIMEOUT(
            s.text("callStatus").endsWith(QStringLiteral(" · Reconnecting phone line...")), 5000);
        QVERIFY(s.inside(s.find("callStatus")));
        s.saveShot(QStringLiteral("call-reconnecting-line"));
        QTest::qWait(1000);
        QCOMPARE(s.router().location(), QString("/call"));
        QVERIFY(!s.find("callEndReason") || s.text("callEndReason").isEmpty());

        QVERIFY(m_peers.kamailio.start());
        QTRY_VERIFY_WITH_TIMEOUT(!s.text("callStatus").contains(QStringLiteral("Reconnecting")), 10000);
        QCOMPARE(s.router().location(), QString("/call"));
        QVERIFY(s.click("hangupButtonDisc"));
        QVERIFY(s.at(QStringLiteral("/phone")));
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
    }

    // When the engine did not end the call a click asked for, the user can click again.
    void aHangUpThatEndedNothingCanBeRepeated()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));
        settle(s.controller().makeCall(QStringLiteral("alice"), std::nullopt));
        QTRY_VERIFY_WITH_TIMEOUT(!alice.incoming.isEmpty(), 10000);
        alice.service->answer(alice.incoming.last().id);
        QVERIFY(s.shows(CallStatus::Active));
        QVERIFY(s.waitFor("hangupButtonDisc"));

        // The engine loses the call without a word to the screens, so it no longer knows the
        // call they show.
        SipService &engine = f->container.read(sipServiceProvider);
        const auto report = engine.onCallStateChanged;
        const auto restore = qScopeGuard([&] { engine.onCallStateChanged = report; });
        engine.onCallStateChanged = [report](const CallSession &c) {
            if (c.status != CallStatus::Ended)
                report(c);
        };
        QVERIFY(alice.service->hangupCurrentCall(486).has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!engine.currentSession(), 5000);

        LogCapture log(QStringLiteral("olvex.sip.controller.debug=true"), "olvex.sip.controller");
        QVERIFY(s.click("hangupButtonDisc"));
        QVERIFY(s.click("hangupButtonDisc"));
        QCOMPARE(log.countOf(QStringLiteral("was not found")), 2);
    }

    void waitingCallIsAnsweredAndEndedFromTheBar()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        FarEnd carol(m_peers.kamailio, QStringLiteral("carol"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));
        QTRY_COMPARE_WITH_TIMEOUT(carol.service->status(), SipConnectionStatus::Registered, 10000);

        QVERIFY(inCallWith(s, alice, QStringLiteral("alice")));
        QVERIFY(s.waitFor("callStatus"));
        QVERIFY(!s.find("secondCallBar"));

        // The waiting call rings in the bar; the first call keeps the page and its controls.
        auto waiting = carol.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QVERIFY(s.waitFor("secondCallAnswer", 10000));
        QCOMPARE(s.text("secondCallTitle"), QString("carol"));
        QCOMPARE(s.text("secondCallStatus"), QString("Incoming"));
        QCOMPARE(s.text("secondCallHangupLabel"), QString("Decline"));
        QTest::qWait(300);
        QCOMPARE(s.text("callTitle"), QString("alice"));
        QVERIFY(s.text("callStatus").contains(u':'));
        QCOMPARE(s.unreachable(callControls + QStringList { "secondCallAnswer", "secondCallHangupDisc" }),
            QString());
        s.saveShot(QStringLiteral("call-waiting"));

        // An update of the first call (here its mute) leaves the waiting call ringing, and heard.
        SinkRecorder sink;
        const bool listening = !QMediaDevices::audioOutputs().isEmpty() && sink.start();
        QVERIFY(s.click("muteControlDisc"));
        QTRY_VERIFY_WITH_TIMEOUT(s.controller().state().currentSession->isMuted, 5000);
        const qint64 muted = sink.now();
        QTest::qWait(1200);
        QCOMPARE(s.text("callTitle"), QString("alice"));
        QCOMPARE(s.text("secondCallStatus"), QString("Incoming"));
        if (listening) {
            // The ring tone has pauses between its rings: one ring within a whole round of it.
            const QList<double> ringTone { 523.25, 659.25, 783.99, 1046.5 };
            QTRY_VERIFY2_WITH_TIMEOUT(sink.firstToneAt(ringTone, muted + 300),
                qPrintable(QStringLiteral("the waiting call rang silent; loudest level %1")
                               .arg(sink.loudest(muted))),
                6000);
        }
        QVERIFY(s.click("muteControlDisc"));

        // Answered once, however often clicked; the bar then holds the first call.
        s.doubleClick("secondCallAnswer");
        QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Active), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("callTitle"), QString("carol"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("secondCallTitle"), QString("alice"), 5000);
        QVERIFY(!s.find("secondCallAnswer"));
        s.saveShot(QStringLiteral("call-second-answered"));

        QVERIFY(s.click("secondCallHangupDisc"));
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
        QVERIFY(s.waitUntilGone("secondCallBar"));
        QCOMPARE(s.router().location(), QString("/call"));
        QVERIFY(carol.lastIs(CallStatus::Active));

        QVERIFY(s.click("hangupButtonDisc"));
        QVERIFY(s.at(QStringLiteral("/phone")));
        QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Ended), 5000);
    }

    // The destination is typed, so the view's own text reaches the engine (once freed twice).
    void consultationStaysOnScreenWhenTheHeldCallerHangsUp()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        FarEnd carol(m_peers.kamailio, QStringLiteral("carol"), m_ice);
        carol.service->onIncomingCall = [&](const CallSession &c) { carol.service->answer(c.id); };
        CallScreens s(*f);
        QVERIFY(ready(s, alice));
        QTRY_COMPARE_WITH_TIMEOUT(carol.service->status(), SipConnectionStatus::Registered, 10000);
        QVERIFY(inCallWith(s, alice, QStringLiteral("alice")));
        QTRY_VERIFY_WITH_TIMEOUT(confirmedCall(f->container.read(sipServiceProvider)), 5000);

        QVERIFY(s.waitFor("transferControlDisc") && s.click("transferControlDisc"));
        QVERIFY(s.waitFor("attendedTransferButton"));
        QVERIFY(s.type("transferDestination", "carol"));
        QVERIFY(s.click("attendedTransferButton"));
        QVERIFY(s.waitUntilGone("attendedTransferButton", 10000));
        QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Active), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("secondCallTitle"), QString("carol"), 5000);
        QCOMPARE(s.text("callStatus"), QString("On Hold"));

        alice.service->hangupCurrentCall(486);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("callTitle"), QString("carol"), 8000);
        QVERIFY(s.waitUntilGone("secondCallBar"));
        QTest::qWait(300);
        QCOMPARE(s.router().location(), QString("/call"));
        QVERIFY(s.click("hangupButtonDisc"));
        QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Ended), 8000);
        QVERIFY(s.at(QStringLiteral("/phone")));
    }

    // A consultation that cannot reach its number says so in the bar; the first call stays held.
    void aFailedConsultationSaysWhyInTheBar()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));
        QVERIFY(inCallWith(s, alice, QStringLiteral("alice")));
        QTest::qWait(200); // the ACK on its way: only a confirmed call can be held

        QVERIFY(s.waitFor("transferControlDisc") && s.click("transferControlDisc"));
        QVERIFY(s.waitFor("attendedTransferButton"));
        QVERIFY(s.type("transferDestination", "699"));
        QVERIFY(s.click("attendedTransferButton"));
        QVERIFY(s.waitUntilGone("transferSheet", 10000));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("secondCallStatus"), QString("Number not found"), 10000);
        QCOMPARE(s.text("secondCallTitle"), QString("699"));
        QVERIFY(!s.find("secondCallAnswer") && !s.find("secondCallHangupDisc"));
        QCOMPARE(s.text("callTitle"), QString("alice"));
        QCOMPARE(s.text("callStatus"), QString("On Hold"));
        QCOMPARE(s.text("holdControlLabel"), QString("Resume"));
        // The news that it was being called is over.
        QTRY_VERIFY_WITH_TIMEOUT(!f->container.read(lastingMessageProvider).shown(), 1000);
        QTest::qWait(600);
        s.saveShot(QStringLiteral("consultation-failed"));
        QVERIFY(s.waitUntilGone("secondCallBar", 6000));
        QVERIFY(s.click("holdControlDisc"));
        QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Active), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.text("holdControlLabel"), QString("Hold"), 5000);
        QVERIFY(s.click("hangupButtonDisc"));
        QVERIFY(s.at(QStringLiteral("/phone")));
    }

    // The call talked on ends while another rings: that one can still be answered, on its own page.
    void aWaitingCallLeftRingingIsAnsweredOnTheIncomingPage()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        FarEnd carol(m_peers.kamailio, QStringLiteral("carol"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));
        QTRY_COMPARE_WITH_TIMEOUT(carol.service->status(), SipConnectionStatus::Registered, 10000);
        QVERIFY(inCallWith(s, alice, QStringLiteral("alice")));

        auto waiting = carol.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QVERIFY(s.waitFor("secondCallAnswer", 10000));
        alice.service->hangupCurrentCall(486);
        QVERIFY(s.at(QStringLiteral("/incoming-call")));
        QVERIFY(s.waitFor("answerButtonDisc"));
        QVERIFY(s.click("answerButtonDisc"));
        QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Active), 10000);
        QVERIFY(s.at(QStringLiteral("/call")));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("callTitle"), QString("carol"), 5000);
        QVERIFY(s.waitFor("hangupButtonDisc") && s.click("hangupButtonDisc"));
        QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Ended), 8000);
    }

    void blindTransferHandsTheCallOver()
    {
        auto f = fixture();
        f->signIn();
        FarEnd carol(m_peers.kamailio, QStringLiteral("carol"), m_ice);
        Transferee alice(m_peers);
        auto &recorder = alice.recorder;
        CallScreens s(*f);
        QVERIFY(ready(s, carol));
        QVERIFY(alice.inCallWithBob(s));

        QVERIFY(s.waitFor("transferControlDisc"));
        QVERIFY(s.click("transferControlDisc"));
        QVERIFY(s.waitFor("blindTransferButton"));
        s.saveShot(QStringLiteral("transfer-sheet"));
        // A filled orange button.
        const auto *blindFill = s.find("blindTransferButton")->property("background").value<QQuickItem *>();
        QCOMPARE(blindFill->property("color").value<QColor>(), QColor("#F97316"));
        QVERIFY(s.type("transferDestination", "   "));
        QVERIFY(s.click("blindTransferButton"));
        QCOMPARE(
            s.property("transferDestination", "errorText").toString(), QString("Please enter a destination"));
        // The × empties a field that holds text, and keeps the error; an empty field has none.
        QVERIFY(s.find("fieldClear"));
        QVERIFY(s.click("fieldClear"));
        QCOMPARE(s.text("transferDestination"), QString());
        QCOMPARE(
            s.property("transferDestination", "errorText").toString(), QString("Please enter a destination"));
        QVERIFY(!s.find("fieldClear"));
        QVERIFY(s.type("transferDestination", "carol "));
        s.doubleClick("blindTransferButton");
        QTRY_VERIFY_WITH_TIMEOUT(!carol.incoming.isEmpty(), 10000);
        QCOMPARE(carol.incoming.last().remoteNumber, QString("alice"));
        // Not transferred yet: the sheet waits, busy, until the far end has the call with the target.
        QTest::qWait(300);
        QVERIFY(s.find("blindTransferButton") == nullptr || !s.find("blindTransferButton")->isVisible());
        QVERIFY(s.messageBarText().isEmpty());
        carol.service->answer(carol.incoming.last().id);
        QTRY_VERIFY_WITH_TIMEOUT(carol.lastIs(CallStatus::Active), 10000);
        QVERIFY(s.waitUntilGone("blindTransferButton", 10000)); // the sheet has closed
        // The transferred call ends here and the screen goes back to the phone page, where the
        // news of the transfer stays for its time.
        QVERIFY(s.at(QStringLiteral("/phone")));
        QCOMPARE(carol.incoming.size(), 1);
        QVERIFY(!s.find("activeCallScreen"));
        QCOMPARE(s.messageBarText(), QString("Call transferred to carol"));
        s.saveShot(QStringLiteral("transferred"));
        QVERIFY(s.waitUntilGone("messageBarText", 6000));
    }

    // The target refuses: the sheet stays open with the far end's reason in words.
    void refusedTransferSaysWhy()
    {
        auto f = fixture();
        f->signIn();
        FarEnd carol(m_peers.kamailio, QStringLiteral("carol"), m_ice);
        carol.service->onIncomingCall
            = [&](const CallSession &c) { carol.service->hangupCurrentCall(486, c.id); };
        Transferee alice(m_peers);
        CallScreens s(*f);
        QVERIFY(ready(s, carol));
        QVERIFY(alice.inCallWithBob(s));

        QVERIFY(s.waitFor("transferControlDisc") && s.click("transferControlDisc"));
        QVERIFY(s.waitFor("blindTransferButton"));
        QVERIFY(s.type("transferDestination", "carol"));
        QVERIFY(s.click("blindTransferButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.property("transferDestination", "errorText").toString(),
            QString("Transfer failed: Busy"), 10000);
        s.saveShot(QStringLiteral("transfer-refused"));
        QVERIFY(s.shows(CallStatus::Active));
        QCOMPARE(s.text("callTitle"), QString("alice"));
    }

    void joinFailureKeepsTheConferenceSheetOpen()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_peers.kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));
        QVERIFY(inCallWith(s, alice, QStringLiteral("alice")));
        QVERIFY(s.waitFor("conferenceControlDisc"));
        QVERIFY(s.click("conferenceControlDisc"));
        QVERIFY(s.waitFor("joinConferenceButton"));
        s.saveShot(QStringLiteral("conference-sheet"));
        // Blank input is refused without a call to the controller.
        QVERIFY(s.click("joinConferenceButton"));
        QCOMPARE(s.text("conferenceError"), QString("Please enter a conference extension"));
        // The server refuses the room (nobody is registered there): the join failed and the
        // sheet says so, with the call still up.
        QVERIFY(s.type("conferenceExtension", "800"));
        QVERIFY(s.click("joinConferenceButton"));
        QTRY_COMPARE_WITH_TIMEOUT(
            s.text("conferenceError"), QString("Failed to join conference. Please try again."), 5000);
        QVERIFY(s.find("joinConferenceButton")); // the sheet is still open
        QVERIFY(!s.find("fieldClear"));
        // While joining, the sheet held only its spinner; it grows back on the next layout pass,
        // and the user reaches the field once it stands in the window again.
        QTRY_VERIFY(QRectF(QPointF(0, 0), QSizeF(s.window->size()))
                        .contains(s.find("participantNumber")
                                      ->mapRectToScene(s.find("participantNumber")->boundingRect())));
        QVERIFY(s.type("participantNumber", "601"));
        QVERIFY(s.find("fieldClear"));
        QVERIFY(s.click("fieldClear"));
        QCOMPARE(s.text("participantNumber"), QString());
        QVERIFY(!s.find("fieldClear"));
        QVERIFY(!s.find("conferenceRoomBox"));
        QVERIFY(!s.controller().state().conferenceRoom);
        QCOMPARE(s.shown(), std::optional(CallStatus::Active));
        s.saveShot(QStringLiteral("conference-failed"));
    }
};

QTEST_MAIN(TestCallScreens)
#include "test_call_screens.moc"
