import QtQuick
import Olvex.Shared

// A remote picture in a circle, with the initials shown while it loads, when it fails and when
// there is none.
Rectangle {
    id: picture

    property string source
    property string initials
    property bool diskCache: false
    property real initialsSize: Math.max(12, height * 0.38)
    property color textColor: AppTheme.colors.primary
    readonly property bool pictureShown: image.status === RemotePictureImage.Ready

    radius: width / 2
    color: AppTheme.withAlpha(AppTheme.colors.primary, AppTheme.isDark ? 0.25 : 0.12)

    Text {
        objectName: "pictureInitials"
        anchors.centerIn: parent
        visible: !picture.pictureShown
        text: picture.initials
        textFormat: Text.PlainText
        font.pixelSize: picture.initialsSize
        font.weight: Font.Bold
        color: picture.textColor
    }

    RemotePictureImage {
        id: image
        objectName: "pictureImage"
        anchors.fill: parent
        source: picture.source
        diskCache: picture.diskCache
        visible: picture.pictureShown
    }
}
