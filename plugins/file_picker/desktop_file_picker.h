#pragma once

#include "qml_file_dialog.h"

#include <olvex/platform/files.h>

#include <session_bus.h>

#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <optional>

class QWindow;

namespace olvex::plugins {

// The file-open dialog of the desktop: the xdg-desktop-portal FileChooser where a portal runs
// (sandbox-friendly, the desktop's own dialog), otherwise Qt Quick's FileDialog shown in the
// main window: also when the portal does not take the request within `portalAnswerTimeout`
// or cannot show its dialog. The host runs without QtWidgets, so there is no widget dialog.
class DesktopFilePicker : public platform::FilePicker {
public:
    using WindowSource = std::function<QWindow *()>;
    static constexpr std::chrono::milliseconds defaultPortalAnswerTimeout { 2000 };
    // Without a bus, the shared session bus, reached on the first pick.
    explicit DesktopFilePicker(WindowSource mainWindow, std::optional<QDBusConnection> bus = std::nullopt,
        std::chrono::milliseconds portalAnswerTimeout = defaultPortalAnswerTimeout);

    // Throws PluginError when neither dialog can be shown.
    QCoro::Task<QList<platform::PickedFile>> pickFiles(
        QString title, QStringList extensions, bool multiple, qint64 maxBytes) override;

private:
    WindowSource m_mainWindow;
    LazySessionBus m_bus;
    std::chrono::milliseconds m_portalAnswerTimeout;
    QmlFileDialog m_fallback;
};

} // namespace olvex::plugins
