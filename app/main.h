#pragma once

#include <olvex/platform/plugin_registry.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QQmlApplicationEngine;

#if defined(OLVEX_APP_LIBRARY)
#define OLVEX_APP_EXPORT Q_DECL_EXPORT
#else
#define OLVEX_APP_EXPORT Q_DECL_IMPORT
#endif

namespace olvex {

inline constexpr const char *rootViewUrl = "qrc:/qt/qml/Olvex/App/OlvexApp.qml";

// The application logic's entry: start-up in its fixed order, then the root view.
// Completes when the root view is shown; throws when start-up cannot go on (no .env).
// `location` (a path with its query, e.g. a reset link's) is opened through the router once
// the stored session has been checked; its query may hold a secret and is never logged.
OLVEX_APP_EXPORT QCoro::Task<void> startApplication(QQmlApplicationEngine &engine,
    platform::PluginRegistry &registry, std::optional<QString> location = std::nullopt);

// Opens a location in the started application (a link that a later start of the host hands
// over), as `startApplication` opens its own; never logged either.
OLVEX_APP_EXPORT void openLocation(const QString &location);

} // namespace olvex
