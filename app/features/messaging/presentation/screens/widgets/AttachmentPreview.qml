import QtQuick
import Olvex.Shared
import Olvex.MessagingScreens

// The attachments waiting to be sent, as a strip of thumbnails with size and remove control.
Item {
    id: preview
    property AttachmentListModel attachments
    signal remove(int index)

    visible: attachments && strip.count > 0
    implicitHeight: visible ? 108 : 0

    Rectangle {
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
        }
        height: 1
        color: AppTheme.colors.outlineVariant
    }

    ListView {
        id: strip
        objectName: "attachmentStrip"
        anchors {
            fill: parent
            leftMargin: 12
            rightMargin: 12
            topMargin: 14
        }
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: preview.attachments
        delegate: Item {
            id: thumb
            required property int index
            required property string name
            required property string sizeText
            required property string kind
            required property string extensionLabel
            required property string picture
            width: 88
            height: 88

            Rectangle {
                id: square
                objectName: "attachmentThumbnail"
                y: 6
                width: 80
                height: 80
                radius: 12
                clip: true
                color: AppTheme.withAlpha(AppTheme.colors.textOnSurface, 0.06)

                Image {
                    id: picture
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: thumb.picture
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    sourceSize: Qt.size(160, 160)
                }
                Column {
                    anchors.centerIn: parent
                    visible: !picture.visible
                    spacing: 2
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 32
                        name: thumb.kind === "video" ? "videocam" : thumb.kind === "audio" ? "music_note" : "description"
                        color: thumb.kind === "video" ? AppTheme.colors.attachmentVideo : thumb.kind === "audio" ? AppTheme.colors.attachmentAudio : AppTheme.colors.attachmentDocument
                    }
                    Text {
                        objectName: "attachmentExtension"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: thumb.extensionLabel
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: AppTheme.colors.textOnSurfaceVariant
                    }
                }
                Rectangle {
                    anchors {
                        right: parent.right
                        bottom: parent.bottom
                        margins: 4
                    }
                    width: sizeLabel.implicitWidth + 8
                    height: sizeLabel.implicitHeight + 2
                    radius: 4
                    color: AppTheme.colors.pictureScrim
                    Text {
                        id: sizeLabel
                        objectName: "attachmentSize"
                        anchors.centerIn: parent
                        text: thumb.sizeText
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: AppTheme.colors.textOnPictureScrim
                    }
                }
            }
            Rectangle {
                objectName: "attachmentRemove"
                x: square.width - 16
                y: 0
                width: 24
                height: 24
                radius: 12
                color: AppTheme.colors.pictureButton
                AppIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 16
                    color: AppTheme.colors.textOnPictureScrim
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: preview.remove(thumb.index)
                }
            }
        }
    }
}
