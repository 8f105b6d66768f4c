import QtQuick
import Olvex.Calls
import Olvex.Shared

// One round key of the dial pad: key text, and in the full size its letters beneath.
Item {
    id: button

    required property string key
    property string letters
    required property DialpadSizing sizing
    readonly property bool hovered: sizing.hoverable && mouse.containsMouse

    signal tapped(string key)

    objectName: "dialpadKey_" + key
    width: sizing.keyDiameter
    height: sizing.keyDiameter

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: mouse.pressed ? AppTheme.colors.dialpadKeyPressed : button.hovered ? AppTheme.colors.dialpadKeyHovered : AppTheme.colors.dialpadKey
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
            color: AppTheme.colors.dialpadKeyText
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
            color: AppTheme.colors.dialpadKeyLetters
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
