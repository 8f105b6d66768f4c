#pragma once

#include "file_dialog_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

namespace olvex::plugins {

inline constexpr const char *qmlFileDialogName = "olvexFileDialog";

// Shows Qt Quick's FileDialog (object name `qmlFileDialogName`) over the request's window,
// which must come from a QML engine. The chosen URLs; empty when the user cancelled. Throws
// PluginError when there is no such window or the dialog cannot be made.
QCoro::Task<QList<QUrl>> chooseQmlFiles(FileDialogRequest request);

} // namespace olvex::plugins
