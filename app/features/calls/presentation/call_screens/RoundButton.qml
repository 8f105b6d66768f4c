import QtQuick
import Olvex.CallScreens
import QtQuick.Controls
import Olvex.Shared

// A round in-call button: a disc with an icon and, when given, a label below it.
Column {
    id: button

    property string icon
    property string label
    property real diameter: 64
    property real iconSize: 28
    property color discColor: Qt.rgba(1, 1, 1, 0.24)
    property color iconColor: "white"
    property real labelSize: 12
    property real labelGap: 6
    property color labelColor: Qt.rgba(1, 1, 1, 0.8)

    signal tapped

    spacing: labelGap

    AbstractButton {
        objectName: button.objectName + "Disc"
        anchors.horizontalCenter: parent.horizontalCenter
        width: button.diameter
        height: button.diameter
        onClicked: button.tapped()
        background: Rectangle {
            radius: width / 2
            color: button.discColor
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "white"
                opacity: parent.parent.pressed ? 0.2 : 0
            }
        }
        contentItem: AppIcon {
            name: button.icon
            size: button.iconSize
            color: button.iconColor
        }
    }
    Text {
        objectName: button.objectName + "Label"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: button.label.length > 0
        text: button.label
        textFormat: Text.PlainText
        font.pixelSize: button.labelSize
        color: button.labelColor
    }
}
