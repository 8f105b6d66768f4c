#include "graphical_session.h"
#include "launch_location.h"
#include "log_file.h"
#include "main_window.h"
#include "media_module_loader.h"
#include "register_plugins.h"
#include "scene_graph.h"
#include "single_instance.h"
#include "start.h"

#include <network_connectivity.h>
#include <qt_window_manager.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <optional>

int main(int argc, char *argv[])
{
    olvex::runner::logToFileIfNamed();
    std::optional<QGuiApplication> application;
    {
        olvex::runner::GraphicalSessionGuard guard;
        application.emplace(argc, argv);
    }
    const std::optional<QString> location = olvex::runner::launchLocation(QGuiApplication::arguments());
    olvex::runner::SingleInstance instance;
    if (instance.claimOrForward(location) == olvex::runner::SingleInstance::Role::Forwarded)
        return 0;
    olvex::runner::configureApplication();
    olvex::runner::chooseSceneGraphBackend();

    QQmlApplicationEngine engine;
    olvex::platform::PluginRegistry registry;
    const olvex::runner::HostPlugins plugins = olvex::runner::registerPlugins(registry);

    // The engine creates the main window from the root view; the host places it first.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &engine, [&](QObject *object, const QUrl &) {
            if (auto *window = qobject_cast<QQuickWindow *>(object)) {
                olvex::runner::placeMainWindow(*window);
                plugins.windowManager->setWindow(window);
                olvex::runner::loadAfterFirstFrame(*window, plugins.media);
                QObject::connect(window, &QQuickWindow::frameSwapped, plugins.connectivity.get(),
                    &olvex::plugins::NetworkConnectivity::watch,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            }
        });

    QTimer::singleShot(0, &engine, [&] {
        olvex::runner::start(engine, registry, location).then([&] {
            instance.deliverTo(
                [&](const QString &forwarded) { olvex::runner::showForwarded(engine, forwarded); });
        });
    });
    return QGuiApplication::exec();
}
