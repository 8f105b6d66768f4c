#include "register_plugins.h"

#include <qt_window_manager.h>
#include <settings_preferences.h>

namespace olvex::runner {

std::shared_ptr<plugins::QtWindowManager> registerPlugins(platform::PluginRegistry &registry)
{
    auto windowManager = std::make_shared<plugins::QtWindowManager>();
    // 1 audio session, 2 network connectivity, 3 file drop, 4 device information, 5 file picker,
    // 6 push-messaging core, 7 push messaging, 8 local notifications, 9 secure storage,
    // 10 WebRTC media, 11 audio player, 12 package information, 13 screen information,
    registry.registerPlugin<platform::Preferences>(std::make_shared<plugins::SettingsPreferences>()); // 14
    // 15 SQLite, 16 URL launcher,
    registry.registerPlugin<platform::WindowManager>(windowManager); // 17
    return windowManager;
}

} // namespace olvex::runner
