// The dial-pad call start, the telephony providers and the controller's own timers, over the
// stand-in, a real number field and an engine with no server (its reports are raised directly);
// the call start's success path with the real engine and media on Kamailio.
#include "controller_fixture.h"
#include "coturn_server.h"

#include "core/platform/call_notification_service.h"
#include "core/storage/secure_storage_service.h"
#include "features/calls/data/call_control_api.h"
#include "features/calls/data/calls_repository.h"
#include "features/calls/presentation/providers/ringtone_service.h"
#include "features/sip/data/call_quality_monitor.h"
#include "features/sip/data/sip_service.h"
#include "features/sip/presentation/dialpad_call_notifier.h"
#include "features/sip/presentation/sip_controller.h"
#include "features/webrtc_config/data/webrtc_api.h"

#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "olvex/test/settle.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

using namespace olvex;
using namespace olvex::testing;

namespace {

// A screen with a message bar and a number field, as the diallers have.
const QByteArray screenQml = R"(
import QtQuick
Item {
    property string lastMessage
    property int messageCount: 0
    function showMessageBar(text) { lastMessage = text; messageCount++ }
    TextInput { objectName: "field" }
}
)";

// A controller with short timers over an engine that has no server.
struct OfflineController {
    std::shared_ptr<SipService> engine = std::make_shared<SipService>(nullptr);
    std::unique_ptr<SipController> controller;

    explicit OfflineController(ProviderContainer &c)
    {
        SipControllerTimings timings;
        timings.answerGuard = std::chrono::milliseconds(300);
        timings.failedTransferTextDelay = std::chrono::milliseconds(300);
        SipControllerServices services { engine, c.readShared(webrtcRepositoryProvider),
            c.readShared(callNotificationProvider), c.readShared(ringtoneServiceProvider),
            c.readShared(callControlApiProvider), c.readShared(callQualityMonitorProvider),
            c.readShared(secureStorageServiceProvider) };
        controller = std::make_unique<SipController>(c, std::move(services), timings);
    }
};

// Every line the process prints while it lives, with its level and category.
class ConsoleCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };
    ConsoleCapture()
    {
        s_instance = this;
        m_previous = qInstallMessageHandler(&ConsoleCapture::handle);
    }
    ~ConsoleCapture()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
    }
    QList<Line> lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        s_instance->lines.append({ type, QString::fromLatin1(context.category), text });
        if (s_instance->m_previous)
            s_instance->m_previous(type, context, text);
    }
    static inline ConsoleCapture *s_instance = nullptr;
    QtMessageHandler m_previous = nullptr;
};

CallSession ringingInbound(const QString &id)
{
    CallSession s;
    s.id = id;
    s.direction = CallDirection::Inbound;
    s.status = CallStatus::Ringing;
    return s;
}

} // namespace

class TestDialpadCall : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;

    std::unique_ptr<QQuickItem> screen()
    {
        QQmlComponent component(&m_engine);
        component.setData(screenQml, QUrl());
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem *>(component.create()));
    }

private slots:
    void makeCall_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("storedLast"); // empty: none stored
        QTest::addColumn<bool>("withField");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<SipConnectionStatus>("status");
        QTest::addColumn<MakeCallResult>("result");
        QTest::addColumn<QString>("message"); // empty: none shown
        QTest::addColumn<QString>("lastAfter");
        QTest::addColumn<QString>("fieldAfter");
        const auto reg = SipConnectionStatus::Registered;
        QTest::newRow("empty input fills the last number")
            << "  "
            << "2125551234" << true << true << reg << MakeCallResult::FilledLastCalled << ""
            << "2125551234"
            << "(212) 555-1234";
        QTest::newRow("empty input without a field")
            << ""
            << "2125551234" << false << true << reg << MakeCallResult::EmptyNumber << "Please enter a number"
            << "2125551234"
            << "";
        QTest::newRow("empty input, nothing stored")
            << ""
            << "" << true << true << reg << MakeCallResult::EmptyNumber << "Please enter a number"
            << ""
            << "";
        QTest::newRow("screen gone: no message")
            << ""
            << "" << true << false << reg << MakeCallResult::EmptyNumber << ""
            << ""
            << "";
        QTest::newRow("not registered yet") << " 5551234 "
                                            << "2125551234" << true << true << SipConnectionStatus::Connecting
                                            << MakeCallResult::SipNotConnected << "SIP not connected"
                                            << "2125551234"
                                            << "";
        QTest::newRow("engine refuses: number still remembered")
            << " (212) 555-1234 "
            << "" << true << true << reg << MakeCallResult::CallFailed
            << "Call failed: Exception: SIP not registered"
            << "2125551234"
            << "";
        QTest::newRow("star code dialled as typed") << " *72 "
                                                    << "" << true << true << reg << MakeCallResult::CallFailed
                                                    << "Call failed: Exception: SIP not registered"
                                                    << "*72"
                                                    << "";
    }
    void makeCall()
    {
        QFETCH(QString, input);
        QFETCH(QString, storedLast);
        QFETCH(bool, withField);
        QFETCH(bool, shown);
        QFETCH(SipConnectionStatus, status);
        QFETCH(MakeCallResult, result);
        QFETCH(QString, message);
        QFETCH(QString, lastAfter);
        QFETCH(QString, fieldAfter);

        DataFixture f;
        f.signIn();
        if (!storedLast.isEmpty())
            f.preferences->values.insert(CallsRepository::lastCalledNumberKey, storedLast);
        f.container.read(sipControllerProvider); // wires the engine's reports to the controller
        f.container.read(sipServiceProvider).onStatusChanged(status, std::nullopt);
        QCOMPARE(f.container.read(sipControllerProvider).state().status, status);

        auto view = screen();
        QVERIFY(view);
        view->setVisible(shown);
        QObject *field = view->findChild<QObject *>(QStringLiteral("field"));
        field->setProperty("text", QStringLiteral("x"));
        const auto outcome = settle(
            f.container.read(dialpadCallProvider).makeCall(input, view.get(), withField ? field : nullptr));
        QVERIFY(!outcome.failure);
        QCOMPARE(*outcome.value, result);
        QCOMPARE(view->property("lastMessage").toString(), message);
        QCOMPARE(view->property("messageCount").toInt(), message.isEmpty() ? 0 : 1);
        QCOMPARE(f.preferences->values.value(CallsRepository::lastCalledNumberKey).toString(), lastAfter);
        if (!fieldAfter.isEmpty()) {
            QCOMPARE(field->property("text").toString(), fieldAfter);
            QCOMPARE(field->property("cursorPosition").toInt(), fieldAfter.size());
        }
    }

    // A registered phone and a typed number: the INVITE reaches that number with the selected line as caller
    // ID, and what the call start prints holds neither number (nor, in release builds, any trace line).
    void typedNumberIsCalledWithTheSelectedLine()
    {
        test::KamailioServer kamailio;
        QVERIFY2(kamailio.start(), qPrintable(kamailio.errorString()));
        test::CoturnServer stun;
        QString error;
        QVERIFY2(stun.start(&error), qPrintable(error));
        const QList<IceServerEntry> ice { IceServerEntry { { stun.stunUrl() }, std::nullopt, std::nullopt } };
        FarEnd desk(kamailio, QStringLiteral("2125550147"), ice);

        DataFixture f;
        f.registry.registerPlugin<platform::WebRtcMedia>(testMedia(660));
        f.signIn();
        serveTelephonyConfig(f.server, kamailio, QStringLiteral("bob"), ice);
        auto &selected = f.container.read(selectedCallerIdProvider);
        QTRY_COMPARE_WITH_TIMEOUT(selected.state(), std::optional<qint64>(8), 5000);
        QCoro::waitFor(f.container.read(conversationsProvider).loadPhoneNumbers());
        SipController &controller = f.container.read(sipControllerProvider);
        settle(controller.initialize());
        QTRY_VERIFY_WITH_TIMEOUT(controller.state().status == SipConnectionStatus::Registered
                && desk.service->status() == SipConnectionStatus::Registered,
            10000);

        auto view = screen();
        ConsoleCapture console;
        const auto outcome = settle(
            f.container.read(dialpadCallProvider).makeCall(QStringLiteral(" (212) 555-0147 "), view.get()));
        QVERIFY(!outcome.failure);
        QCOMPARE(*outcome.value, MakeCallResult::Success);
        QTRY_COMPARE_WITH_TIMEOUT(desk.incoming.size(), 1, 10000);
        QCOMPARE(desk.incoming.first().remoteNumber, QStringLiteral("bob"));
        sipua::Call *invite = desk.service->currentCall();
        QVERIFY(invite);
        QVERIFY2(invite->inviteHeader(QStringLiteral("To")).contains(QStringLiteral("sip:2125550147@")),
            qPrintable(invite->inviteHeader(QStringLiteral("To"))));
        QCOMPARE(invite->inviteHeader(QStringLiteral("X-Outbound-CallerID")), QStringLiteral("+15550108000"));
        QCOMPARE(view->property("messageCount").toInt(), 0);
        QCOMPARE(f.preferences->values.value(CallsRepository::lastCalledNumberKey).toString(),
            QStringLiteral("2125550147"));

        QStringList printed;
        for (const ConsoleCapture::Line &line : console.lines) {
            QVERIFY2(!line.text.contains(QStringLiteral("5550147"))
                    && !line.text.contains(QStringLiteral("5550108000")),
                qPrintable(line.text));
#ifdef NDEBUG
            QVERIFY2(line.type != QtDebugMsg || !line.category.startsWith(QStringLiteral("olvex")),
                qPrintable(line.text));
#endif
            printed.append(line.text);
        }
        QVERIFY2(printed.contains(QStringLiteral(
                     "CALLER_ID_DEBUG: outboundCallerId=+*** (X-Outbound-CallerID on INVITE)")),
            qPrintable(printed.join(u'\n')));
        settle(f.container.read(sipServiceProvider).disconnect());
    }

    void resultTexts()
    {
        QCOMPARE(toString(MakeCallResult::Success), QStringLiteral("MakeCallResult.success"));
        QCOMPARE(
            toString(MakeCallResult::FilledLastCalled), QStringLiteral("MakeCallResult.filledLastCalled"));
    }

    // Sign-out invalidates the controller: the next one starts afresh and gets the reports.
    void rebuiltControllerStartsFreshAndTakesTheReports()
    {
        DataFixture f;
        f.signIn();
        SipController *first = &f.container.read(sipControllerProvider);
        SipService &engine = f.container.read(sipServiceProvider);
        engine.onStatusChanged(SipConnectionStatus::Error, QStringLiteral("down"));
        first->setConferenceExtension(QStringLiteral("800"));
        QCOMPARE(first->state().errorMessage, std::optional<QString>(QStringLiteral("down")));

        f.container.invalidate(sipControllerProvider);
        SipController &second = f.container.read(sipControllerProvider);
        QVERIFY(&second != first);
        QCOMPARE(second.state().status, SipConnectionStatus::Disconnected);
        QCOMPARE(second.state().errorMessage, std::nullopt);
        QCOMPARE(second.state().conferenceExtension, std::nullopt);
        QCOMPARE(&f.container.read(sipServiceProvider), &engine);

        engine.onStatusChanged(SipConnectionStatus::Connecting, std::nullopt);
        QCOMPARE(second.state().status, SipConnectionStatus::Connecting);
        QTest::qWait(10); // the old controller is deleted from the event loop; later reports skip it
        engine.onStatusChanged(SipConnectionStatus::Connected, std::nullopt);
        QCOMPARE(second.state().status, SipConnectionStatus::Connected);
    }

    void answerGuardClearsAnsweringWhenTheCallNeverBecomesActive()
    {
        DataFixture f;
        f.signIn();
        OfflineController o(f.container);
        o.engine->onIncomingCall(ringingInbound(QStringLiteral("call-1")));
        o.engine->onIncomingCall(ringingInbound(QStringLiteral("call-1"))); // announced twice
        QCOMPARE(o.controller->state().currentSession->id, QStringLiteral("call-1"));
        o.controller->answer();
        QVERIFY(o.controller->state().isAnswering);
        QTRY_VERIFY_WITH_TIMEOUT(!o.controller->state().isAnswering, 2000);
        o.controller->answer(); // the guard released the lock: a new attempt goes out
        QVERIFY(o.controller->state().isAnswering);
    }

    // Each call report asks which tone sounds, also before any tone was ever played. Run under
    // memcheck (tst_dialpad_call_memcheck): no choice may rest on unset memory.
    void ringToneChoiceReadsNoUnsetMemory()
    {
        DataFixture f;
        f.signIn();
        OfflineController o(f.container);
        CallSession consultation;
        consultation.id = QStringLiteral("consultation");
        consultation.remoteNumber = QStringLiteral("600");
        for (const CallStatus status : { CallStatus::Ringing, CallStatus::Active, CallStatus::Ended }) {
            consultation.status = status;
            o.engine->onCallStateChanged(consultation);
        }
        QCOMPARE(f.container.read(ringtoneServiceProvider).currentType(), std::nullopt);
    }

    void failedTransferTextIsClearedUnlessANewerOneReplacedIt_data()
    {
        QTest::addColumn<bool>("newTransfer");
        QTest::newRow("nothing newer") << false;
        QTest::newRow("a new transfer meanwhile") << true;
    }
    void failedTransferTextIsClearedUnlessANewerOneReplacedIt()
    {
        QFETCH(bool, newTransfer);
        DataFixture f;
        f.signIn();
        OfflineController o(f.container);
        o.engine->onTransferFailed(QStringLiteral("SIP/2.0 603 Decline"));
        QCOMPARE(o.controller->state().transferStatus,
            std::optional<QString>(QStringLiteral("Failed: 603 Decline")));
        QVERIFY(!o.controller->state().isTransferring);
        if (newTransfer)
            o.engine->onTransferProgress(QStringLiteral("Trying..."));
        QTest::qWait(500);
        QCOMPARE(o.controller->state().transferStatus,
            newTransfer ? std::optional<QString>(QStringLiteral("Trying...")) : std::nullopt);
        QCOMPARE(o.controller->state().isTransferring, newTransfer);
        o.engine->onTransferComplete();
        QCOMPARE(o.controller->state().transferStatus, std::nullopt);
        QVERIFY(!o.controller->state().isTransferring);
    }

    // What the screens bind to: the state's fields and the operations, from QML.
    void viewsReadTheStateAndCallTheOperations()
    {
        DataFixture f;
        f.signIn();
        OfflineController o(f.container);
        o.engine->onStatusChanged(SipConnectionStatus::Error, QStringLiteral("Max retries exceeded"));
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQml
QtObject {
    property QtObject controller
    property string error: controller ? controller.state.errorMessage : ""
    property bool active: controller ? controller.state.hasActiveCall : true
    property bool hasCall: controller ? controller.state.currentSession !== undefined && controller.state.currentSession !== null : true
    property string extension: controller ? controller.state.conferenceExtension : ""
    function choose() { controller.setConferenceExtension("800") }
}
)",
            QUrl());
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            { { "controller", QVariant::fromValue(o.controller.get()) } }));
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("error").toString(), QStringLiteral("Max retries exceeded"));
        QCOMPARE(view->property("active").toBool(), false);
        QCOMPARE(view->property("hasCall").toBool(), false);
        QMetaObject::invokeMethod(view.get(), "choose");
        QCOMPARE(view->property("extension").toString(), QStringLiteral("800"));
        o.engine->onIncomingCall(ringingInbound(QStringLiteral("call-2")));
        QCOMPARE(view->property("hasCall").toBool(), true);
    }

    void conferenceOperationsRefuseWithoutTheirPreconditions()
    {
        DataFixture f;
        f.signIn();
        SipController &controller = f.container.read(sipControllerProvider);
        QCOMPARE(*settle(controller.mergeCallsToConference()).value, false);
        QCOMPARE(*settle(controller.addToConference(QStringLiteral("101"))).value, false);
        QCOMPARE(*settle(controller.blindTransfer(QStringLiteral("101"))).value, false);
        QVERIFY(!controller.state().isTransferring);
        controller.setConferenceExtension(QStringLiteral("800"));
        controller.setConferenceExtension(QString()); // none keeps the choice
        QCOMPARE(controller.state().conferenceExtension, std::optional<QString>(QStringLiteral("800")));
        QCOMPARE(*settle(controller.dialConference(QStringLiteral("801"))).value,
            false); // the engine is not ready
        QCOMPARE(controller.state().conferenceRoom, std::nullopt);
        QVERIFY(f.server.requests().size() < 5); // nothing was sent for these
    }
};

QTEST_MAIN(TestDialpadCall)
#include "tst_dialpad_call.moc"
