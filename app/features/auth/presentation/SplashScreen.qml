import QtQuick
import QtQuick.Controls.Material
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
        BusyIndicator {
            objectName: "splashSpinner"
            running: true
            anchors.horizontalCenter: parent.horizontalCenter
            Material.accent: AppTheme.colors.primary
        }
    }
}
