import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// One conversation row; dragging it towards the start reveals Archive and Delete beneath it.
// The drag is our own: taps on a revealed action are ordinary button taps, and a vertical
// drag is left to the list.
Item {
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
    readonly property color accent: AppTheme.colors.unreadAccent
    readonly property real actionsWidth: width / 2
    // The row's offset as a share of its width: 0 closed, -0.5 open.
    readonly property real swipePosition: width > 0 ? content.x / width : 0

    // What the swipe reveals: a model with label, symbol, tint and choice.
    property var swipeActions
    signal clicked
    signal pressAndHold
    signal swiped(int action)

    function close() {
        content.x = 0;
    }

    objectName: "conversationTile"
    width: ListView.view ? ListView.view.width : implicitWidth
    height: 76

    // Only the part the row has left shows, so the row's text never lies over the actions.
    Item {
        anchors.right: parent.right
        width: -content.x
        height: parent.height
        clip: true
        visible: width > 0
        Row {
            anchors.right: parent.right
            height: parent.height
            Repeater {
                model: tile.swipeActions
                delegate: AbstractButton {
                    id: button
                    required property string label
                    required property string symbol
                    required property color tint
                    required property int choice
                    objectName: "swipe" + label
                    width: tile.actionsWidth / 2
                    height: tile.height
                    // Inset and rounded, so that they keep clear of the panel's rounded corners.
                    background: Item {
                        Rectangle {
                            anchors {
                                fill: parent
                                margins: 4
                            }
                            radius: 12
                            color: button.down ? Qt.darker(button.tint, 1.15) : button.tint
                        }
                    }
                    contentItem: Column {
                        spacing: 2
                        topPadding: (tile.height - implicitHeight) / 2
                        AppIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: button.symbol
                            color: AppTheme.colors.textOnAccent
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: button.label
                            textFormat: Text.PlainText
                            color: AppTheme.colors.textOnAccent
                            font.pixelSize: 12
                        }
                    }
                    onClicked: {
                        tile.close();
                        tile.swiped(button.choice);
                    }
                }
            }
        }
    }

    Rectangle {
        id: content
        width: tile.width
        height: tile.height
        color: tap.pressed ? AppTheme.withAlpha(AppTheme.colors.primary, 0.06) : "transparent"

        Behavior on x  {
            enabled: !drag.active
            NumberAnimation {
                duration: 180
                easing.type: Easing.OutCubic
            }
        }

        DragHandler {
            id: drag
            yAxis.enabled: false
            xAxis.minimum: -tile.actionsWidth
            xAxis.maximum: 0
            // Snaps open past half of the actions, closed otherwise.
            onActiveChanged: if (!active)
                content.x = content.x < -tile.actionsWidth / 2 ? -tile.actionsWidth : 0
        }
        TapHandler {
            id: tap
            onTapped: if (content.x < 0)
                tile.close()
            else
                tile.clicked()
            onLongPressed: tile.pressAndHold()
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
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
                        color: tile.isUnread ? AppTheme.colors.unreadTime : AppTheme.colors.textOnSurfaceVariant
                    }
                    AppIcon {
                        visible: tile.timeText.length > 0
                        name: "chevron_right"
                        size: 16
                    }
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
                            color: AppTheme.colors.textOnAccent
                        }
                    }
                }
            }
        }
    }
}
