#include "main_window.h"

#include "single_instance.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace olvex::runner {

QRectF hostFrame(const QRectF &visibleArea)
{
    const double w = mainWindowSize.width();
    const double h = mainWindowSize.height();
    return { visibleArea.x() + (visibleArea.width() - w) * 0.5,
        visibleArea.y() + (visibleArea.height() - h) * 0.5, w, h };
}

void configureApplication()
{
    QGuiApplication::setOrganizationName(QStringLiteral("Olvex"));
    QGuiApplication::setApplicationName(QStringLiteral("Olvex"));
    // The desktop matches the window to the installed entry by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(appId));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

void placeMainWindow(QWindow &window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRectF frame = hostFrame(screen->availableGeometry());
        window.setGeometry(
            std::lround(frame.x()), std::lround(frame.y()), int(frame.width()), int(frame.height()));
    }
    window.setMinimumSize(mainWindowMinimumSize);
}

} // namespace olvex::runner
