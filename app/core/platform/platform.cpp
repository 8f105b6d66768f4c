/*
 * Keeps one process-wide registry pointer, not owned, that falls back to an empty registry instead
 * of null.
 */
#include "platform.h"

namespace olvex {

namespace {
platform::PluginRegistry s_empty;
platform::PluginRegistry *s_registry = &s_empty;
}

platform::PluginRegistry &Platform::registry()
{
    return *s_registry;
}

void Platform::setRegistry(platform::PluginRegistry *registry)
{
    s_registry = registry ? registry : &s_empty;
}

} // namespace olvex
