#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace olvex {

// Initialises the window manager and starts the window set-up in the background; the window is
// shown once `beforeShow` (when given) has ended. Answers false when the window manager could not
// be initialised (set-up skipped).
QCoro::Task<bool> initializeDesktopWindow(std::function<QCoro::Task<void>()> beforeShow = {});

} // namespace olvex
