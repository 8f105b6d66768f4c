import QtQuick
import QtQuick.Layouts
import Olvex.Shared

// One message under its day pill: outbound at the end in brand blue, inbound at the start.
Item {
    id: row
    required property int index
    required property string content
    required property bool hasContent
    required property bool isOutbound
    required property string statusMark
    required property var attachments
    required property bool showsMedia
    required property string timeText
    required property string separator
    property real maxBubbleWidth: width * 0.7

    width: ListView.view ? ListView.view.width : 400
    implicitHeight: column.implicitHeight + 6

    Column {
        id: column
        width: parent.width
        spacing: 6

        Item {
            width: parent.width
            height: row.separator.length > 0 ? 36 : 0
            visible: row.separator.length > 0
            Rectangle {
                anchors.centerIn: parent
                width: pill.implicitWidth + 20
                height: 24
                radius: 12
                color: AppTheme.withAlpha(AppTheme.colors.textOnSurface, 0.07)
                Text {
                    id: pill
                    objectName: "daySeparator"
                    anchors.centerIn: parent
                    text: row.separator
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: AppTheme.colors.textOnSurfaceVariant
                }
            }
        }

        Item {
            width: parent.width
            height: bubble.height

            Rectangle {
                id: bubble
                objectName: "messageBubble"
                x: row.isOutbound ? parent.width - width - 12 : 12
                width: Math.min(row.maxBubbleWidth, Math.max(body.implicitWidth, meta.implicitWidth, row.showsMedia ? 220 : 0) + 28)
                height: inner.implicitHeight + 20
                radius: 20
                // Opaque, so the square corner laid over it shows no seam.
                color: row.isOutbound ? AppTheme.colors.outboundBubble : AppTheme.colors.inboundBubble
                border.width: row.isOutbound ? 0 : 1
                border.color: Qt.rgba(0, 0, 0, AppTheme.isDark ? 0 : 0.05)
                // The corner on the sender's side stays nearly square.
                Rectangle {
                    width: 20
                    height: 20
                    anchors.bottom: parent.bottom
                    x: row.isOutbound ? parent.width - width : 0
                    color: parent.color
                    radius: 4
                }

                Column {
                    id: inner
                    x: 14
                    y: 10
                    width: bubble.width - 28
                    spacing: 6

                    Repeater {
                        model: row.showsMedia ? row.attachments : []
                        delegate: Item {
                            id: media
                            required property string modelData
                            width: inner.width
                            height: picture.status === RemotePictureImage.Error ? 100 : picture.status === RemotePictureImage.Ready ? width * 0.75 : 200
                            RemotePictureImage {
                                id: picture
                                objectName: "messageImage"
                                anchors.fill: parent
                                circular: false
                                diskCache: true
                                source: media.modelData
                                visible: status === RemotePictureImage.Ready
                            }
                            AppSpinner {
                                anchors.centerIn: parent
                                size: 20
                                strokeWidth: 2
                                visible: picture.status === RemotePictureImage.Loading
                            }
                            Rectangle {
                                objectName: "messageImageBroken"
                                anchors.fill: parent
                                radius: 8
                                visible: picture.status === RemotePictureImage.Error
                                color: AppTheme.colors.brokenPictureBackground
                                AppIcon {
                                    anchors.centerIn: parent
                                    name: "broken_image"
                                    color: AppTheme.colors.error
                                }
                            }
                        }
                    }

                    Text {
                        id: body
                        objectName: "messageText"
                        width: Math.min(implicitWidth, inner.width)
                        text: row.hasContent ? row.content : "(No content)"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 15
                        font.italic: !row.hasContent
                        color: row.isOutbound ? AppTheme.colors.textOnOutboundBubble : AppTheme.colors.textOnInboundBubble
                    }

                    Row {
                        id: meta
                        anchors.right: parent.right
                        spacing: 4
                        Text {
                            objectName: "messageTime"
                            text: row.timeText
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: row.isOutbound ? Qt.rgba(1, 1, 1, 0.75) : AppTheme.colors.textOnSurfaceVariant
                        }
                        AppIcon {
                            objectName: "messageStatus"
                            visible: row.isOutbound
                            size: 14
                            name: row.statusMark === "failed" ? "error" : row.statusMark === "single" ? "done" : "done_all"
                            color: row.statusMark === "failed" ? AppTheme.colors.messageFailedMark : row.statusMark === "read" ? AppTheme.colors.messageReadMark : AppTheme.colors.messageSentMark
                        }
                    }
                }
            }
        }
    }
}
