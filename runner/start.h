#pragma once

#include <olvex/platform/plugin_registry.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QQmlApplicationEngine;

namespace olvex::runner {

// Runs the application logic's start-up. When it cannot go on, one line on standard error
// and the event loop ends with status 1.
QCoro::Task<void> start(
    QQmlApplicationEngine &engine, platform::PluginRegistry &registry, std::optional<QString> location);

} // namespace olvex::runner
