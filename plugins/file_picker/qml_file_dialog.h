#pragma once

#include "file_dialog_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QUrl>

namespace olvex::plugins {

inline constexpr const char *qmlFileDialogName = "olvexFileDialog";
// The opaque panel the dialog's view is drawn on.
inline constexpr const char *fileDialogPanelName = "fileDialogPanel";

// Qt Quick's FileDialog (object name `qmlFileDialogName`) over the request's window, which must
// come from a QML engine. One dialog is made per window and reused: Qt Quick keeps the view of
// every dialog ever made in the window, so a new one per pick would pile them up. It opens in
// the folder of the last pick, the first time in the user's pictures (else home).
class QmlFileDialog {
public:
    QmlFileDialog() = default;
    QmlFileDialog(const QmlFileDialog &) = delete;
    QmlFileDialog &operator=(const QmlFileDialog &) = delete;
    ~QmlFileDialog() { delete m_dialog; }

    // The chosen URLs; empty when the user cancelled. Throws PluginError when there is no such
    // window, the dialog cannot be made, or it is already open.
    QCoro::Task<QList<QUrl>> choose(FileDialogRequest request);

private:
    QPointer<QObject> m_dialog;
    bool m_open = false;
    QUrl m_lastFolder;
};

} // namespace olvex::plugins
