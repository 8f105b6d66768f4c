import QtQuick
import Olvex.CallScreens

// The round avatar of the other party, with their initials.
Rectangle {
    property string initials
    property real textSize

    radius: width / 2
    color: Qt.rgba(1, 1, 1, 0.24)

    Text {
        anchors.centerIn: parent
        text: parent.initials
        textFormat: Text.PlainText
        font.pixelSize: parent.textSize
        font.weight: Font.DemiBold
        color: "white"
    }
}
