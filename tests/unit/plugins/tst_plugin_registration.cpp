/*
 * Fills one PluginRegistry through registerPlugins and checks it from two sides: the exact order
 * of the registered names, and the failure text of services this platform lacks. Each use of such
 * a service is stored in a test row as a function that takes the registry and returns a task. The
 * registry is a member filled once, so the slots work on the same registration.
 */
#include <olvex/test/settle.h>

#include <register_plugins.h>

#include <olvex/platform/audio_player.h>
#include <olvex/platform/device_info.h>
#include <olvex/platform/files.h>
#include <olvex/platform/local_notifications.h>
#include <olvex/platform/preferences.h>
#include <olvex/platform/pusher_channels.h>
#include <olvex/platform/secure_storage.h>
#include <olvex/platform/services.h>
#include <olvex/platform/system_appearance.h>
#include <olvex/platform/webrtc_media.h>
#include <olvex/platform/window_manager.h>

#include <QTest>

using olvex::testing::failureOf;

using namespace olvex::platform;

// One use of a registered plug-in, as a test row.
using Use = std::function<QCoro::Task<void>(const PluginRegistry &)>;
// Allows a std::function as a test column; the rows carry code to run, not just values.
Q_DECLARE_METATYPE(Use)

// The host registers every plug-in on each start, in its fixed order.
class TestPluginRegistration : public QObject {
    Q_OBJECT

    PluginRegistry m_registry;

private slots:
    // Qt Test calls initTestCase once before the other slots, which rely on the registry being
    // filled.
    void initTestCase() { olvex::runner::registerPlugins(m_registry); }

    void allPluginsInTheHostsOrder()
    {
        const QStringList expected {
            AudioSession::pluginName,
            Connectivity::pluginName,
            FileDrop::pluginName,
            DeviceInfo::pluginName,
            FilePicker::pluginName,
            PushMessagingCore::pluginName,
            PushMessaging::pluginName,
            LocalNotifications::pluginName,
            SecureStorage::pluginName,
            WebRtcMedia::pluginName,
            AudioPlayer::pluginName,
            PackageInfo::pluginName,
            ScreenInfo::pluginName,
            Preferences::pluginName,
            Sqlite::pluginName,
            UrlLauncher::pluginName,
            WindowManager::pluginName,
            // the services beside the seventeen
            Clipboard::pluginName,
            AppDirectories::pluginName,
            CallPresentation::pluginName,
            SystemAppearance::pluginName,
            PusherChannels::pluginName,
        };
        // Lists are compared element by element, so a missing, extra, repeated or moved name
        // fails. A new plug-in therefore needs its entry above at the right position.
        QCOMPARE(m_registry.names(), expected);
    }

    // What cannot exist here is registered, and says so when used.
    void missingServicesFailClearly_data()
    {
        QTest::addColumn<Use>("use");
        // The lambda is wrapped in Use because the streamed type has to match the column's type
        // exactly.
        QTest::newRow("push core") << Use(
            [](const PluginRegistry &r) { return r.require<PushMessagingCore>().initializeApp(); });
        // Awaits the call and drops its result, so that it fits the Task<void> that Use returns;
        // the other rows hand on their task directly.
        QTest::newRow("push token") << Use([](const PluginRegistry &r) -> QCoro::Task<void> {
            co_await r.require<PushMessaging>().getToken();
        });
        QTest::newRow("push token removal")
            << Use([](const PluginRegistry &r) { return r.require<PushMessaging>().deleteToken(); });
        QTest::newRow("call presentation end") << Use([](const PluginRegistry &r) {
            return r.require<CallPresentation>().endCall(QStringLiteral("c1"));
        });
        QTest::newRow("call presentation connect") << Use([](const PluginRegistry &r) {
            return r.require<CallPresentation>().setCallConnected(QStringLiteral("c1"));
        });
    }

    void missingServicesFailClearly()
    {
        QFETCH(Use, use);
        const QString failure = failureOf(use(m_registry));
        // Only the ending is fixed; the text before the colon may differ from service to service.
        // An empty failure does not pass either.
        QVERIFY2(failure.endsWith(QStringLiteral(": not available on this platform")), qPrintable(failure));
    }
};

QTEST_MAIN(TestPluginRegistration)
#include "tst_plugin_registration.moc"
