#pragma once

#include "realtime_fixture.h"

#include "core/routing/router.h"
#include "features/app_shell/router/app_router.h"
#include "shared/theme/theme_mode_controller.h"

#include <local_file_drop.h>
#include <olvex/test/memory_platform.h>
#include <olvex/test/quick_window.h>

#include <QMimeData>
#include <QQuickStyle>

namespace olvex::testing {

// The signed-in application over the stand-in and the real-time server, shown in a window.
struct MessagingWindow : QuickWindow {
    RealtimeFixture &fixture;

    explicit MessagingWindow(RealtimeFixture &f, QSize size = QSize(1400, 900))
        : QuickWindow(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import QtQuick.Layouts
            import Olvex.AppShell
            import Olvex.MessagingScreens
            ApplicationWindow {
                visible: true
                // The conversation list beside the application, as the messages section places them.
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    ConversationsScreen { Layout.preferredWidth: 400; Layout.fillHeight: true }
                    RoutedContent { Layout.fillWidth: true; Layout.fillHeight: true }
                }
            })",
            size)
        , fixture(f)
    {
        // OLVEX_DARK=1 shows every screen in the dark theme (for looking at it).
        if (qEnvironmentVariableIsSet("OLVEX_DARK"))
            f.container.read(themeModeProvider).setSystemDark(true);
    }
    Router &router() { return *fixture.container.read(routerProvider).router(); }
    // Signed in on "/phone", then `location`, once it shows an item named `shown`.
    bool openAt(const QString &location, const QString &shown)
    {
        if (!QTest::qWaitFor([this] { return router().location() == QLatin1String("/phone"); }, 5000))
            return false;
        router().go(location);
        return waitFor(shown);
    }
    void shot(const QString &name)
    {
        saveShot(name + (qEnvironmentVariableIsSet("OLVEX_DARK") ? "-dark" : "-light"));
    }
    QStringList texts(const QString &name) const
    {
        QStringList out;
        for (QQuickItem *item : findAll(name))
            out.append(item->property("text").toString());
        return out;
    }
    // Drags the files over the item's centre and drops them, as a file manager does.
    void dropFiles(QQuickItem *target, const QList<QUrl> &urls, bool release = true)
    {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &move);
        if (!release)
            return;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &drop);
    }
};

// The fixture with the platform pieces these screens use, and demo user 1 signed in.
inline bool startSignedIn(RealtimeFixture &f)
{
    f.registry.registerPlugin<platform::DeviceInfo>(std::make_shared<FixedDeviceInfo>());
    f.registry.registerPlugin<platform::PackageInfo>(std::make_shared<FixedPackageInfo>());
    f.registry.registerPlugin<platform::FileDrop>(std::make_shared<plugins::LocalFileDrop>());
    return f.signIn();
}

} // namespace olvex::testing
