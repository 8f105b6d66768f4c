import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// The full-width, 56 high action button of the sign-in forms; while busy it is disabled
// and shows a small spinner in place of its label.
AppButton {
    id: button
    property bool busy: false

    width: parent ? parent.width : implicitWidth
    height: 56
    enabled: !busy

    BusyIndicator {
        objectName: "buttonSpinner"
        anchors.centerIn: parent
        width: 24
        height: 24
        running: button.busy
        visible: button.busy
        Material.accent: AppTheme.colors.primary
    }
    contentItem.visible: !busy
}
