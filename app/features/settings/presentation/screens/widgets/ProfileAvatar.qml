import QtQuick
import Qt5Compat.GraphicalEffects
import Olvex.Shared

// The user's photo in a circle, or the initials on the blue-to-purple disc when there is no
// photo or it does not load.
Item {
    id: avatar
    property string url
    property string initials
    property real size: 56

    width: size
    height: size

    readonly property bool showsPhoto: url.length > 0 && photo.status === Image.Ready

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !avatar.showsPhoto
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#3B82F6" }
            GradientStop { position: 1; color: "#8B5CF6" }
        }
        Text {
            objectName: "avatarInitials"
            anchors.centerIn: parent
            text: avatar.initials
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.pixelSize: avatar.size * 0.36
            font.weight: Font.Bold
        }
    }
    Image {
        id: photo
        anchors.fill: parent
        visible: false
        source: avatar.url
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(avatar.size * 2, avatar.size * 2)
    }
    OpacityMask {
        anchors.fill: parent
        visible: avatar.showsPhoto
        source: photo
        maskSource: Rectangle { width: avatar.size; height: avatar.size; radius: avatar.size / 2 }
    }
}
