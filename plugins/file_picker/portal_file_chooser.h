#pragma once

#include "file_dialog_request.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QList>
#include <QUrl>

#include <optional>

namespace olvex::plugins {

// Asks xdg-desktop-portal's FileChooser. The chosen URLs (empty when the user cancelled), or
// none when no portal answers on the bus.
QCoro::Task<std::optional<QList<QUrl>>> choosePortalFiles(QDBusConnection bus, FileDialogRequest request);

} // namespace olvex::plugins
