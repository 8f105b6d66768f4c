#pragma once

#include <olvex/platform/plugin_registry.h>

#include <memory>

namespace olvex::plugins {
class NetworkConnectivity;
class QtWindowManager;
}

namespace olvex::runner {

class MediaModuleLoader;

struct HostPlugins {
    // The host hands it the main window once that exists.
    std::shared_ptr<plugins::QtWindowManager> windowManager;
    // The host starts loading it once the first frame is shown.
    std::shared_ptr<MediaModuleLoader> media;
    // The host has it follow the network once the first frame is shown.
    std::shared_ptr<plugins::NetworkConnectivity> connectivity;
};

// Registers the native halves of all plug-ins, in their fixed order.
HostPlugins registerPlugins(platform::PluginRegistry &registry);

} // namespace olvex::runner
