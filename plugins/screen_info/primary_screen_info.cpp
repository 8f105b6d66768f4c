/*
 * Asks Qt for the primary screen on each call, so nothing here goes stale.
 */
#include "primary_screen_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace olvex::plugins {

double PrimaryScreenInfo::devicePixelRatio() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace olvex::plugins
