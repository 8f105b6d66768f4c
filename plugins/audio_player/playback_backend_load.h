#pragma once

namespace olvex::plugins {

// Loads the libraries that the first player's backend would otherwise load on the UI thread: Qt
// Multimedia's GStreamer back end and the GStreamer plug-ins its device monitor, player and output
// use. Makes no QObject, so any thread may call it; what it does not find is left to the player.
void loadPlaybackBackend();

} // namespace olvex::plugins
