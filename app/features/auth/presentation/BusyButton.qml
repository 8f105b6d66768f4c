import QtQuick
import Olvex.Shared

// The full-width, 56 high action button of the sign-in forms; while busy it is disabled
// and shows a small spinner in place of its label.
AppButton {
    id: button
    property bool busy: false

    width: parent ? parent.width : implicitWidth
    height: 56
    enabled: !busy

    AppSpinner {
        objectName: "buttonSpinner"
        anchors.centerIn: parent
        size: 24
        strokeWidth: 3
        visible: button.busy
    }
    contentItem.visible: !busy
}
