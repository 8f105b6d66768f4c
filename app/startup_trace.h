#pragma once

class QQuickWindow;

namespace olvex {

class ProviderContainer;

// Start-up milestones of the main window on the "olvex.startup" debug category (off unless
// enabled), read by the start-up benchmark: "first frame" and "sign-in page drawn" (its first
// frame with the page at rest), each with the monotonic clock's time in milliseconds. Costs
// nothing when the category is off, and stops watching after the last milestone.
void traceStartup(QQuickWindow &window, ProviderContainer &container);

} // namespace olvex
