#pragma once

#include "qml_file_dialog.h"

#include <olvex/platform/files.h>

#include <QDBusConnection>

#include <functional>

class QWindow;

namespace olvex::plugins {

// The file-open dialog of the desktop: the xdg-desktop-portal FileChooser where a portal runs
// (sandbox-friendly, the desktop's own dialog), otherwise Qt Quick's FileDialog shown in the
// main window. The host runs without QtWidgets, so there is no widget dialog to fall back to.
class DesktopFilePicker : public platform::FilePicker {
public:
    using WindowSource = std::function<QWindow *()>;
    explicit DesktopFilePicker(WindowSource mainWindow, QDBusConnection bus = QDBusConnection::sessionBus());

    // Throws PluginError when neither dialog can be shown.
    QCoro::Task<QList<platform::PickedFile>> pickFiles(QString title, QStringList extensions, bool multiple,
                                                       qint64 maxBytes) override;

private:
    WindowSource m_mainWindow;
    QDBusConnection m_bus;
    QmlFileDialog m_fallback;
};

} // namespace olvex::plugins
