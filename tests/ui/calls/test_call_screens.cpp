#include "controller_fixture.h"

#include "coturn_server.h"

#include "core/routing/navigator_key.h"
#include "core/routing/router.h"
#include "features/app_shell/router/app_router.h"

#include <olvex/test/quick_window.h>
#include <olvex/test/settle.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OlvexCorePlugin)
Q_IMPORT_QML_PLUGIN(OlvexSharedPlugin)
Q_IMPORT_QML_PLUGIN(OlvexAuthPlugin)
Q_IMPORT_QML_PLUGIN(OlvexCallsPlugin)
Q_IMPORT_QML_PLUGIN(OlvexCallScreensPlugin)
Q_IMPORT_QML_PLUGIN(OlvexAppShellPlugin)
Q_IMPORT_QML_PLUGIN(OlvexSipPlugin)

using namespace olvex;
using namespace olvex::testing;
using olvex::test::KamailioServer;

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
    bool at(const QString &location) { return QTest::qWaitFor([&] { return router().location() == location; }, 10000); }
    std::optional<CallStatus> shown() { return controller().state().currentSession
            ? std::optional(controller().state().currentSession->status) : std::nullopt; }
    bool shows(CallStatus status) { return QTest::qWaitFor([&] { return shown() == status; }, 10000); }
};

} // namespace

class TestCallScreens : public QObject {
    Q_OBJECT

    KamailioServer m_kamailio;
    olvex::test::CoturnServer m_turn;
    QList<IceServerEntry> m_ice;

    std::unique_ptr<ControllerFixture> fixture()
    {
        return std::make_unique<ControllerFixture>(m_kamailio, m_ice, SipControllerTimings(), QualityMonitorIntervals());
    }
    // Signed in on "/phone" with both ends registered.
    bool ready(CallScreens &s, FarEnd &alice)
    {
        if (!s.at(QStringLiteral("/phone")))
            return false;
        settle(s.controller().initialize());
        return QTest::qWaitFor([&] {
            return s.controller().state().status == SipConnectionStatus::Registered
                && alice.service->status() == SipConnectionStatus::Registered;
        }, 10000);
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("No sound server: run under scripts/test (a private PulseAudio with a null sink)");
        QVERIFY2(m_kamailio.start(), qPrintable(m_kamailio.errorString()));
        QString error;
        QVERIFY2(m_turn.start(&error), qPrintable(error));
        m_ice = { IceServerEntry { { m_turn.stunUrl() }, std::nullopt, std::nullopt } };
    }

    void outboundCallShowsTimerHoldsKeysAndHangsUp()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_kamailio, QStringLiteral("alice"), m_ice);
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
                && alice.service->currentPeerConnection()->connectionState() == platform::PeerConnectionState::Connected,
            8000);
        alice.service->currentPeerConnection()->setEvents({ .dtmfReceived = [&](const QString &t) { received += t; } });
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
        QTest::newRow("answer") << true;
        QTest::newRow("decline") << false;
    }
    void inboundCallIsAnsweredOrDeclined()
    {
        QFETCH(bool, answer);
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));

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
            QVERIFY(s.click("hangupButtonDisc"));
        } else {
            s.doubleClick("declineButtonDisc");
            QTRY_VERIFY_WITH_TIMEOUT(alice.lastIs(CallStatus::Ended), 5000);
        }
        QVERIFY(s.at(QStringLiteral("/phone")));
    }

    void joinFailureKeepsTheConferenceSheetOpen()
    {
        auto f = fixture();
        f->signIn();
        FarEnd alice(m_kamailio, QStringLiteral("alice"), m_ice);
        CallScreens s(*f);
        QVERIFY(ready(s, alice));
        auto call = alice.service->makeCall(QStringLiteral("bob"), std::nullopt);
        QVERIFY(s.shows(CallStatus::Ringing));
        s.router().go(QStringLiteral("/call"));
        QVERIFY(s.click("conferenceControlDisc"));
        QVERIFY(s.waitFor("joinConferenceButton"));
        // Blank input is refused without a call to the controller.
        QVERIFY(s.click("joinConferenceButton"));
        QCOMPARE(s.text("conferenceError"), QString("Please enter a conference extension"));
        // The engine loses its connection: dialling fails and the sheet says so.
        settle(f->service->disconnect());
        QVERIFY(s.type("conferenceExtension", "800"));
        QVERIFY(s.click("joinConferenceButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.text("conferenceError"), QString("Failed to join conference. Please try again."), 5000);
        QVERIFY(s.find("conferenceSheet"));
        QVERIFY(!s.find("conferenceRoomBox"));
    }
};

QTEST_MAIN(TestCallScreens)
#include "test_call_screens.moc"
