import QtQuick
import QtQuick.Controls
import Olvex.AppShell
import Olvex.Shared

// The signed-in shell around every section page: it starts the user's services, follows the
// telephone to the call pages and fills the window with the compact dialer, the desktop
// frame, or a progress ring while the compact-view flag is read.
Page {
    id: shell
    property var route

    background: Rectangle {
        color: controller.layout === AppShellController.Desktop ? "transparent" : AppTheme.colors.pageBackground
    }

    AppShellController {
        id: controller
        route: shell.route
        onKeyboardFocusReleaseRequested: shell.forceActiveFocus()
    }

    // Built in slices while the telephony and the user's data load: a build in one go would
    // keep their answers, and the window, waiting. Shown once whole.
    Loader {
        anchors.fill: parent
        asynchronous: true
        visible: status === Loader.Ready
        sourceComponent: controller.layout === AppShellController.Loading ? loading : controller.layout === AppShellController.Compact ? compact : desktop
    }

    Component {
        id: loading
        Item {
            AppSpinner {
                objectName: "shellLoading"
                anchors.centerIn: parent
            }
        }
    }

    Component {
        id: compact
        CompactDialer {
        }
    }

    Component {
        id: desktop
        DesktopFrame {
            route: shell.route
            location: controller.location
            pathParameters: controller.pathParameters
        }
    }
}
