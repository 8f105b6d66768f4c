// The start-up benchmark's floor: the least a Qt Quick program does to show a window of the main
// window's size, with the scene graph back-end the runner would choose; with "--controls", an
// application window of the runner's Quick Controls style holding one button. Writes its first
// frame's time on the monotonic clock as the runner's start-up trace does.
#include "main_window.h"
#include "scene_graph.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>
#include <utility>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    olvex::runner::chooseSceneGraphBackend();
    const bool controls = QGuiApplication::arguments().contains(QStringLiteral("--controls"));
    if (controls)
        QQuickStyle::setStyle(QStringLiteral("Material"));
    const QString view = controls
        ? QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                         "ApplicationWindow { width: %1; height: %2; visible: true\n"
                         "  Button { anchors.centerIn: parent; text: \"Sign in\"; highlighted: true } }\n")
        : QStringLiteral("import QtQuick\nWindow { width: %1; height: %2; visible: true\n"
                         "  Text { anchors.centerIn: parent; text: \"Sign in\" } }\n");
    QQmlApplicationEngine engine;
    engine.loadData(
        view.arg(olvex::runner::mainWindowSize.width()).arg(olvex::runner::mainWindowSize.height()).toUtf8());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    // Taken on the render thread as the frame is shown, as the runner's trace does.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            static bool seen = false;
            if (std::exchange(seen, true))
                return;
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "olvex.startup: first frame at %.3f\n",
                double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6);
            std::fflush(stderr);
        },
        Qt::DirectConnection);
    return QGuiApplication::exec();
}
