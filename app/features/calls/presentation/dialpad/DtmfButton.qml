import QtQuick
import Olvex.Calls
import Olvex.Shared

// One filled round key of the in-call keypad.
Item {
    id: button

    required property string key
    required property DtmfPadSizing sizing

    signal tapped(string key)

    objectName: "dtmfKey_" + key
    width: sizing.keyDiameter
    height: sizing.keyDiameter

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: AppTheme.colors.surfaceContainerHighest
        opacity: mouse.pressed ? 0.7 : 1
    }
    Text {
        anchors.centerIn: parent
        text: button.key
        textFormat: Text.PlainText
        font.pixelSize: button.sizing.keyTextSize
        font.weight: Font.Medium
        color: AppTheme.colors.textOnSurface
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tapped(button.key)
    }
}
