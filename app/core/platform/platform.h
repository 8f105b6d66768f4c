#pragma once

#include <olvex/platform/plugin_registry.h>

namespace olvex {

// The plug-ins of this run, as the host registered them. The application logic reaches the
// platform only through here.
class Platform {
public:
    static platform::PluginRegistry &registry();
    static void setRegistry(platform::PluginRegistry *registry);

    template <class Interface> static Interface &require() { return registry().require<Interface>(); }
    template <class Interface> static Interface *get() { return registry().get<Interface>(); }
};

} // namespace olvex
