#include "start.h"

#include "main.h"

#include <QCoreApplication>

#include <iostream>

namespace olvex::runner {

QCoro::Task<void> start(
    QQmlApplicationEngine &engine, platform::PluginRegistry &registry, std::optional<QString> location)
{
    try {
        co_await startApplication(engine, registry, std::move(location));
    } catch (const std::exception &e) {
        std::cerr << "Olvex could not start: " << e.what() << std::endl;
        QCoreApplication::exit(1);
    }
}

} // namespace olvex::runner
