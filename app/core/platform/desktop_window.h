#pragma once

#include <QCoro/QCoroTask>

namespace olvex {

// Initialises the window manager and starts the window set-up in the background.
// Answers false when the window manager could not be initialised (set-up skipped).
QCoro::Task<bool> initializeDesktopWindow();

} // namespace olvex
