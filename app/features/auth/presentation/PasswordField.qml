import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// A password field whose text is hidden until the eye button shows it.
AppTextField {
    id: field
    property bool hidden: true

    echoMode: hidden ? TextInput.Password : TextInput.Normal
    rightPadding: eye.width + 8

    ToolButton {
        id: eye
        objectName: "eyeButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        y: (parent.height - parent.errorArea - height) / 2
        enabled: field.enabled
        focusPolicy: Qt.NoFocus
        contentItem: AppIcon {
            name: field.hidden ? "visibility" : "visibility_off"
        }
        onClicked: field.hidden = !field.hidden
    }
}
