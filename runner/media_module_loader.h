#pragma once

#include <media_module.h>

#include <memory>
#include <mutex>
#include <optional>

class QQuickWindow;

namespace olvex::runner {

// The media plug-ins live in a library of their own, loaded once the first frame is shown so
// that the sign-in page never waits for GStreamer and Qt Multimedia to be mapped. A use before
// then waits for the load.
class MediaModuleLoader {
public:
    // Starts the load on a pool thread, then loads what a call is made of there; returns at once.
    // Call from any thread.
    void loadInBackground();
    // The plug-ins, loading them first if needed. UI thread only. Throws PluginError when the
    // library cannot be loaded.
    const plugins::MediaPlugins &plugins();

private:
    void load();

    std::once_flag m_loaded;
    plugins::CreateMediaPlugins m_entry = nullptr;
    plugins::LoadCallElements m_loadCallElements = nullptr;
    std::optional<plugins::MediaPlugins> m_plugins;
};

// Starts the loader's background load once the window has shown its first frame.
void loadAfterFirstFrame(QQuickWindow &window, std::shared_ptr<MediaModuleLoader> loader);

} // namespace olvex::runner
