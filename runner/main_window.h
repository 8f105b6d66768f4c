#pragma once

#include <QRectF>
#include <QSize>

class QWindow;

namespace olvex::runner {

inline constexpr QSize mainWindowSize { 1200, 800 };
inline constexpr QSize mainWindowMinimumSize { 400, 300 };

// The host's first frame for the main window: 1200 by 800 centred in the screen's visible area.
QRectF hostFrame(const QRectF &visibleArea);

// The application object's traits that the host sets before anything else: names, style,
// and the end of the run when the main window closes.
void configureApplication();

// Places the window as the host does before the application logic resizes it.
void placeMainWindow(QWindow &window);

} // namespace olvex::runner
