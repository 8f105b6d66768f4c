/*
 * Checks that the call notification service hands endCall() and setCallConnected() to the
 * CallPresentation plugin in the registry and logs after success, and that a provider container
 * returns the same service on repeated reads. A message handler installed around each test gathers
 * one category's log lines in s_logged. Failures travel as exceptions through the awaited task,
 * and failureOf() turns them into text that can be compared.
 */
#include "core/platform/call_notification_service.h"
#include "core/platform/permission_service.h"
#include "core/platform/platform.h"

#include <olvex/platform/services.h>

#include <QCoroTask>
#include <QTest>

using namespace olvex;

namespace {

// At file scope because a Qt message handler is a plain function with no object to hold its state.
QStringList s_logged;

void recordMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Other categories are dropped so that unrelated output cannot disturb the comparisons.
    // Wrapping in QByteArray compares the text rather than the pointers, and copes with a null
    // category.
    if (QByteArray(context.category) == "olvex.callnotification")
        s_logged << message;
}

class FakeCallPresentation : public platform::CallPresentation {
public:
    QCoro::Task<void> endCall(QString id) override
    {
        // Refuses before recording, so a failed call leaves the id lists as they were.
        if (fail)
            throw platform::PluginError("presentation refused");
        ended << id;
        co_return;
    }
    QCoro::Task<void> setCallConnected(QString id) override
    {
        if (fail)
            throw platform::PluginError("presentation refused");
        connected << id;
        co_return;
    }
    bool fail = false;
    QStringList ended;
    QStringList connected;
};

// QCoro::waitFor never returns when the awaited task throws: catch inside and hand it out.
QString failureOf(QCoro::Task<void> task)
{
    // The task is a parameter, so it is moved into the coroutine's frame and lives as long as the
    // coroutine does.
    auto caught = [](QCoro::Task<void> t) -> QCoro::Task<QString> {
        try {
            // A failure stored in the task is rethrown here, inside the try block.
            co_await std::move(t);
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        }
        // A null string means the task succeeded, which cannot equal the non-empty texts the rows
        // expect.
        co_return QString();
    };
    return QCoro::waitFor(caught(std::move(task)));
}

} // namespace

class TestPlatformFacades : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        s_logged.clear();
        // Kept so that cleanup() can put it back; otherwise later output would still go to
        // recordMessage().
        m_previousHandler = qInstallMessageHandler(recordMessage);
    }
    void cleanup()
    {
        qInstallMessageHandler(m_previousHandler);
        Platform::setRegistry(nullptr);
    }

    void forwardsToThePresentationServiceThenLogs()
    {
        platform::PluginRegistry registry;
        auto presentation = std::make_shared<FakeCallPresentation>();
        registry.registerPlugin<platform::CallPresentation>(presentation);
        Platform::setRegistry(&registry);
        ProviderContainer container;
        CallNotificationService &service = container.read(callNotificationProvider);

        QCoro::waitFor(service.endCall(QStringLiteral("call-1")));
        QCoro::waitFor(service.setCallConnected(QStringLiteral("call-2")));
        QCOMPARE(presentation->ended, QStringList { "call-1" });
        QCOMPARE(presentation->connected, QStringList { "call-2" });
        // Different ids for the two calls would reveal a mix-up, and the list also fixes the order
        // of the lines.
        QCOMPARE(s_logged, (QStringList { "Call ended: call-1", "Call connected: call-2" }));
    }

    void failuresPassThroughUnloggedWithoutOrWithAService_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("expected");
        // With no plugin the service can still be created; the error appears when a call is
        // awaited.
        QTest::newRow("this platform: none registered")
            << false << "call_presentation: not available on this platform";
        QTest::newRow("service refuses") << true << "presentation refused";
    }
    void failuresPassThroughUnloggedWithoutOrWithAService()
    {
        QFETCH(bool, registered);
        QFETCH(QString, expected);
        platform::PluginRegistry registry;
        if (registered) {
            auto presentation = std::make_shared<FakeCallPresentation>();
            presentation->fail = true;
            registry.registerPlugin<platform::CallPresentation>(presentation);
        }
        Platform::setRegistry(&registry);
        auto service = createCallNotificationService();
        QCOMPARE(failureOf(service->endCall("c")), expected);
        QCOMPARE(failureOf(service->setCallConnected("c")), expected);
        // Both calls failed, so a line here would mean that logging came before the outcome was
        // known.
        QVERIFY(s_logged.isEmpty());
    }

    void providersKeepOneInstance()
    {
        ProviderContainer container;
        // Compares addresses: two reads must give the same object, not merely equal ones.
        QCOMPARE(&container.read(permissionServiceProvider), &container.read(permissionServiceProvider));
        QVERIFY(dynamic_cast<NativePermissionService *>(&container.read(permissionServiceProvider)));
        QCOMPARE(&container.read(callNotificationProvider), &container.read(callNotificationProvider));
    }

private:
    QtMessageHandler m_previousHandler = nullptr;
};

QTEST_GUILESS_MAIN(TestPlatformFacades)
#include "test_platform_facades.moc"
