import QtQuick
import Olvex.Shared

// A colleague's initials with the presence dot at the lower right.
Item {
    id: avatar
    property string initials
    property color presenceColor
    property real dot: 12
    property real ring: 2
    property color ringColor: AppTheme.colors.surface
    implicitWidth: 48
    implicitHeight: 48

    RemotePicture {
        anchors.fill: parent
        initials: avatar.initials
    }
    Rectangle {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: avatar.dot + 2 * avatar.ring
        height: width
        radius: width / 2
        color: avatar.ringColor
        Rectangle {
            anchors.centerIn: parent
            width: avatar.dot
            height: width
            radius: width / 2
            color: avatar.presenceColor
        }
    }
}
