#pragma once

#include "file_dialog_request.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QList>
#include <QUrl>

#include <chrono>

#include <optional>

namespace olvex::plugins {

// Asks xdg-desktop-portal's FileChooser. The chosen URLs (empty when the user cancelled), or
// none when no portal takes the request within `answerTimeout` (none on the bus, or one that
// hangs) or the portal could not show its dialog.
QCoro::Task<std::optional<QList<QUrl>>> choosePortalFiles(
    QDBusConnection bus, FileDialogRequest request, std::chrono::milliseconds answerTimeout);

} // namespace olvex::plugins
