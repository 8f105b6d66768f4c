import QtQuick
import Olvex.Shared

// A conversation's picture, or its initials on the name's palette colour.
Item {
    id: avatar
    property string source
    property string initials
    property int colorIndex: 0
    readonly property var palette: AppTheme.colors.avatarPalette

    implicitWidth: 48
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: avatar.source.length === 0
        color: avatar.palette[avatar.colorIndex]
        Text {
            anchors.centerIn: parent
            text: avatar.initials
            textFormat: Text.PlainText
            font.pixelSize: parent.height * 0.36
            font.weight: Font.Bold
            color: AppTheme.colors.textOnAvatar
        }
    }
    // A picture that fails leaves the circle empty.
    RemotePictureImage {
        anchors.fill: parent
        visible: avatar.source.length > 0
        source: avatar.source
    }
}
