#include "main.h"
#include "main_window.h"
#include "register_plugins.h"

#include <qt_window_manager.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <iostream>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Olvex"));
    QGuiApplication::setApplicationName(QStringLiteral("Olvex"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlApplicationEngine engine;
    olvex::platform::PluginRegistry registry;
    auto windowManager = olvex::runner::registerPlugins(registry);

    // The engine creates the main window from the root view; the host places it first.
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [&](QObject *object, const QUrl &) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            olvex::runner::placeMainWindow(*window);
            windowManager->setWindow(window);
        }
    });

    int exitCode = 0;
    auto start = [&]() -> QCoro::Task<void> {
        try {
            co_await olvex::startApplication(engine, registry);
        } catch (const std::exception &e) {
            std::cerr << "Olvex could not start: " << e.what() << std::endl;
            exitCode = 1;
            QCoreApplication::exit(1);
        }
    };
    QTimer::singleShot(0, &application, [&] { start(); });
    const int status = application.exec();
    return exitCode ? exitCode : status;
}
