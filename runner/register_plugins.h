#pragma once

#include <olvex/platform/plugin_registry.h>

namespace olvex::plugins {
class QtWindowManager;
}

namespace olvex::runner {

// Registers the native halves of all plug-ins, in their fixed order. Answers the window
// manager, which the host hands the main window once it exists.
std::shared_ptr<plugins::QtWindowManager> registerPlugins(platform::PluginRegistry &registry);

} // namespace olvex::runner
