import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Core
import Olvex.Auth
import Olvex.Shared

// The signed-in shell: a top bar with the sign-out action above the shell navigator's pages.
Page {
    id: shell
    property var route

    background: Rectangle { color: AppTheme.colors.pageBackground }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            Label {
                text: route && route.pages.top ? route.pages.top.title : ""
                textFormat: Text.PlainText
                font.pixelSize: 18
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "signOutButton"
                text: "Sign out"
                onClicked: AuthController.signOut()
            }
        }
    }

    RouterView {
        anchors.fill: parent
        pages: shell.route ? shell.route.pages : null
    }
}
