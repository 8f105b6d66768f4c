import QtQuick
import Olvex.Shared

// The user's photo in a circle, or the initials on the blue-to-purple disc when there is no
// photo or it does not load. The photo goes through the shared picture loader, so it follows
// the same origin and scheme rules as every other remote picture.
Item {
    id: avatar
    property string url
    property string initials
    property real size: 56

    width: size
    height: size

    readonly property bool showsPhoto: photo.status === RemotePictureImage.Ready

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !avatar.showsPhoto
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: AppTheme.colors.profileGradientStart
            }
            GradientStop {
                position: 1
                color: AppTheme.colors.profileGradientEnd
            }
        }
        Text {
            objectName: "avatarInitials"
            anchors.centerIn: parent
            text: avatar.initials
            textFormat: Text.PlainText
            color: AppTheme.colors.textOnAccent
            font.pixelSize: avatar.size * 0.36
            font.weight: Font.Bold
        }
    }
    RemotePictureImage {
        id: photo
        objectName: "avatarPhoto"
        anchors.fill: parent
        source: avatar.url
        visible: avatar.showsPhoto
    }
}
