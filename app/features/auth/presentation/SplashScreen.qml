import QtQuick
import Olvex.Shared

// Shown while the stored session is checked.
Rectangle {
    property var route
    color: AppTheme.colors.pageBackground

    Column {
        anchors.centerIn: parent
        spacing: 24
        AppIcon {
            name: "phone"
            size: 80
            color: AppTheme.colors.primary
            anchors.horizontalCenter: parent.horizontalCenter
        }
        AppSpinner {
            objectName: "splashSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
