#pragma once

#include <QObject>

#include <functional>

namespace olvex {

// Runs `work` on this thread once its event loop has nothing else to do: no timer due, posted event,
// socket or window event. Work that can wait (starting an audio device) then stands alone in a turn
// of its own instead of lengthening the UI's, such as a page built in slices, into a freeze. Dropped
// when `context` is destroyed first. Without a GLib event loop, it runs on the next turn.
void whenIdle(QObject *context, std::function<void()> work);

} // namespace olvex
