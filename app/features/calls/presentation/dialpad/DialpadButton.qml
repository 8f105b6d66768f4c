import QtQuick
import Olvex.Calls
import Olvex.Shared

// One round key of the dial pad: key text, and in the full size its letters beneath.
Item {
    id: button

    required property string key
    property string letters
    required property DialpadSizing sizing
    readonly property bool dark: AppTheme.isDark
    readonly property bool hovered: sizing.hoverable && mouse.containsMouse

    signal tapped(string key)

    objectName: "dialpadKey_" + key
    width: sizing.keyDiameter
    height: sizing.keyDiameter

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: mouse.pressed ? (button.dark ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.1)) : button.hovered ? (button.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.05)) : (button.dark ? "#222529" : "#F2F2F2")
    }

    Column {
        anchors.centerIn: parent
        spacing: 2

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.key
            textFormat: Text.PlainText
            font.pixelSize: button.sizing.keyTextSize
            font.weight: Font.Normal
            color: button.dark ? "#FFFFFF" : "#17212E"
        }
        Text {
            objectName: "dialpadLetters_" + button.key
            anchors.horizontalCenter: parent.horizontalCenter
            visible: button.sizing.showLetters && button.letters.length > 0
            text: button.letters
            textFormat: Text.PlainText
            font.pixelSize: Math.max(1, button.sizing.letterSize)
            font.weight: Font.Medium
            font.letterSpacing: 1.5
            color: button.dark ? Qt.rgba(1, 1, 1, 0.62) : "#5F6B7A"
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: button.sizing.hoverable
        cursorShape: button.sizing.hoverable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.tapped(button.key)
    }
}
