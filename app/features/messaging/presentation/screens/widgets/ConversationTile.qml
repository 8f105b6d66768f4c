import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// One conversation row; dragging it to the start reveals Archive and Delete.
SwipeDelegate {
    id: tile
    required property int index
    required property string displayName
    required property string initials
    required property string avatarUrl
    required property int avatarColor
    required property string preview
    required property string timeText
    required property bool isUnread
    required property string badge
    readonly property color accent: "#3B82F6"

    signal archive()
    signal remove()

    objectName: "conversationTile"
    width: ListView.view ? ListView.view.width : implicitWidth
    height: 76
    padding: 0
    leftPadding: 16
    rightPadding: 16

    background: Rectangle { color: tile.pressed ? AppTheme.withAlpha(AppTheme.colors.primary, 0.06) : "transparent" }

    swipe.right: Row {
        anchors.right: parent.right
        height: parent.height
        Repeater {
            model: [{ label: "Archive", icon: "archive", color: "#F59E0B" }, { label: "Delete", icon: "delete", color: "#EF4444" }]
            delegate: Rectangle {
                required property var modelData
                objectName: "swipe" + modelData.label
                width: tile.width / 4
                height: tile.height
                color: modelData.color
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: modelData.icon; color: "#FFFFFF" }
                    Text { text: modelData.label; textFormat: Text.PlainText; color: "#FFFFFF"; font.pixelSize: 12 }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        tile.swipe.close()
                        if (modelData.label === "Archive") tile.archive(); else tile.remove()
                    }
                }
            }
        }
    }

    contentItem: RowLayout {
        spacing: 12
        ConversationAvatar {
            source: tile.avatarUrl
            initials: tile.initials
            colorIndex: tile.avatarColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "conversationName"
                    Layout.fillWidth: true
                    text: tile.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.weight: tile.isUnread ? Font.Bold : Font.Medium
                    color: AppTheme.colors.textOnSurface
                }
                Text {
                    objectName: "conversationTime"
                    visible: tile.timeText.length > 0
                    text: tile.timeText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: tile.isUnread ? (AppTheme.isDark ? "#66B0FF" : tile.accent) : AppTheme.colors.textOnSurfaceVariant
                }
                AppIcon { visible: tile.timeText.length > 0; name: "chevron_right"; size: 16 }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "conversationPreview"
                    Layout.fillWidth: true
                    text: tile.preview
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    font.weight: tile.isUnread ? Font.DemiBold : Font.Normal
                    color: tile.isUnread ? AppTheme.colors.textOnSurface : AppTheme.colors.textOnSurfaceVariant
                }
                Rectangle {
                    visible: tile.isUnread
                    implicitWidth: Math.max(20, badgeText.implicitWidth + 10)
                    implicitHeight: 20
                    radius: 10
                    color: tile.accent
                    Text {
                        id: badgeText
                        objectName: "conversationBadge"
                        anchors.centerIn: parent
                        text: tile.badge
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: "#FFFFFF"
                    }
                }
            }
        }
    }
}
