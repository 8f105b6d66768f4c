#include "register_plugins.h"

#include "deferred_media.h"

#include <build_package_info.h>
#include <desktop_audio_session.h>
#include <desktop_file_picker.h>
#include <desktop_url_launcher.h>
#include <freedesktop_notifications.h>
#include <gui_clipboard.h>
#include <keychain_secure_storage.h>
#include <local_file_drop.h>
#include <network_connectivity.h>
#include <portal_system_appearance.h>
#include <primary_screen_info.h>
#include <qt_pusher_channels.h>
#include <qt_sqlite.h>
#include <qt_window_manager.h>
#include <settings_preferences.h>
#include <standard_app_directories.h>
#include <system_device_info.h>
#include <unavailable_call_presentation.h>
#include <unavailable_push_messaging.h>

namespace olvex::runner {

using namespace olvex::platform;
using namespace olvex::plugins;

HostPlugins registerPlugins(PluginRegistry &registry)
{
    auto windowManager = std::make_shared<QtWindowManager>();
    auto media = std::make_shared<MediaModuleLoader>();
    auto connectivity = std::make_shared<NetworkConnectivity>();
    // The fixed order of the host; the application relies on every one being present.
    registry.registerPlugin<AudioSession>(std::make_shared<DesktopAudioSession>());
    registry.registerPlugin<Connectivity>(connectivity);
    registry.registerPlugin<FileDrop>(std::make_shared<LocalFileDrop>());
    registry.registerPlugin<DeviceInfo>(std::make_shared<SystemDeviceInfo>());
    registry.registerPlugin<FilePicker>(
        std::make_shared<DesktopFilePicker>([windowManager] { return windowManager->window(); }));
    registry.registerPlugin<PushMessagingCore>(std::make_shared<UnavailablePushMessagingCore>());
    registry.registerPlugin<PushMessaging>(std::make_shared<UnavailablePushMessaging>());
    registry.registerPlugin<LocalNotifications>(std::make_shared<FreedesktopNotifications>());
    registry.registerPlugin<SecureStorage>(std::make_shared<KeychainSecureStorage>());
    registry.registerPlugin<WebRtcMedia>(std::make_shared<DeferredWebRtcMedia>(media));
    registry.registerPlugin<AudioPlayer>(std::make_shared<DeferredAudioPlayer>(media));
    registry.registerPlugin<PackageInfo>(std::make_shared<BuildPackageInfo>());
    registry.registerPlugin<ScreenInfo>(std::make_shared<PrimaryScreenInfo>());
    registry.registerPlugin<Preferences>(std::make_shared<SettingsPreferences>());
    registry.registerPlugin<Sqlite>(std::make_shared<QtSqlite>());
    registry.registerPlugin<UrlLauncher>(std::make_shared<DesktopUrlLauncher>());
    registry.registerPlugin<WindowManager>(windowManager);

    // Services the application reaches beside the fixed set above.
    registry.registerPlugin<Clipboard>(std::make_shared<GuiClipboard>());
    registry.registerPlugin<AppDirectories>(std::make_shared<StandardAppDirectories>());
    registry.registerPlugin<CallPresentation>(std::make_shared<UnavailableCallPresentation>());
    registry.registerPlugin<SystemAppearance>(std::make_shared<PortalSystemAppearance>());
    registry.registerPlugin<PusherChannels>(std::make_shared<QtPusherChannels>());
    return { windowManager, media, connectivity };
}

} // namespace olvex::runner
