import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared

// One voicemail row: caller, length and age, unread marking, a menu of actions; a swipe
// towards the end calls back, one towards the start asks to delete.
SwipeDelegate {
    id: tile
    property bool isRead
    property string displayName
    property string shortDuration
    property string timeAgo
    property bool hasTranscription
    property string callerNumber

    signal tapped
    signal callBack
    signal markRead
    signal markUnread
    signal deleteNow
    signal deleteAsked

    component SymbolItem: MenuItem {
        id: item
        property string symbol
        property color tint: AppTheme.colors.textOnSurface
        height: visible ? implicitHeight : 0
        contentItem: RowLayout {
            spacing: 12
            AppIcon {
                objectName: "menuSymbol"
                name: item.symbol
                size: 20
                color: item.tint
            }
            Text {
                Layout.fillWidth: true
                text: item.text
                textFormat: Text.PlainText
                color: item.tint
            }
        }
    }

    width: ListView.view ? ListView.view.width : implicitWidth
    padding: 12
    onClicked: tapped()

    swipe.left: Rectangle {
        width: parent.width
        height: parent.height
        color: AppTheme.colors.actionCall
        AppIcon {
            name: "phone"
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
            x: 24
        }
    }
    swipe.right: Rectangle {
        width: parent.width
        height: parent.height
        color: AppTheme.colors.error
        AppIcon {
            name: "delete"
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 24
        }
    }
    swipe.onCompleted: {
        if (swipe.position > 0) {
            if (tile.callerNumber.length > 0)
                tile.callBack();
            swipe.close();
        } else {
            tile.deleteAsked();
        }
    }

    background: Rectangle {
        color: AppTheme.colors.surface
    }

    contentItem: RowLayout {
        spacing: 12
        Item {
            implicitWidth: 44
            implicitHeight: 44
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: tile.isRead ? Qt.alpha(AppTheme.colors.textOnSurfaceVariant, 0.12) : Qt.alpha(AppTheme.colors.voicemailUnread, 0.12)
                AppIcon {
                    anchors.centerIn: parent
                    name: "voicemail"
                    color: tile.isRead ? AppTheme.colors.textOnSurfaceVariant : AppTheme.colors.voicemailUnread
                }
            }
            Rectangle {
                objectName: "unreadDot"
                visible: !tile.isRead
                width: 12
                height: 12
                radius: 6
                anchors {
                    top: parent.top
                    right: parent.right
                }
                color: AppTheme.colors.voicemailUnread
                border.color: AppTheme.colors.surface
                border.width: 2
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "voicemailName"
                Layout.fillWidth: true
                text: tile.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: tile.isRead ? Font.DemiBold : Font.Bold
                color: AppTheme.colors.textOnSurface
            }
            RowLayout {
                spacing: 4
                AppIcon {
                    name: "voicemail"
                    size: 14
                    color: AppTheme.colors.textOnSurfaceVariant
                }
                Text {
                    text: tile.shortDuration
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: AppTheme.colors.textOnSurfaceVariant
                }
                AppIcon {
                    visible: tile.hasTranscription
                    name: "notes"
                    size: 14
                    color: AppTheme.colors.textOnSurfaceVariant
                }
            }
        }
        ColumnLayout {
            spacing: 0
            Text {
                Layout.alignment: Qt.AlignRight
                text: tile.timeAgo
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: tile.isRead ? Font.Medium : Font.DemiBold
                color: tile.isRead ? AppTheme.colors.textOnSurfaceVariant : AppTheme.colors.voicemailUnreadTime
            }
            ToolButton {
                objectName: "voicemailMenuButton"
                Layout.alignment: Qt.AlignRight
                implicitWidth: 36
                implicitHeight: 36
                contentItem: AppIcon {
                    name: "more_vert"
                    size: 20
                    color: AppTheme.colors.textOnSurfaceVariant
                }
                // Made on first use: a menu in every row is what slows scrolling a long list.
                onClicked: {
                    menuLoader.active = true;
                    menuLoader.item.open();
                }
                Loader {
                    id: menuLoader
                    active: false
                    sourceComponent: AppMenu {
                        SymbolItem {
                            objectName: "menuCallBack"
                            symbol: "phone_callback"
                            text: "Call back"
                            visible: tile.callerNumber.length > 0
                            onTriggered: tile.callBack()
                        }
                        SymbolItem {
                            objectName: "menuMarkRead"
                            symbol: "drafts"
                            text: "Mark as read"
                            visible: !tile.isRead
                            onTriggered: tile.markRead()
                        }
                        SymbolItem {
                            objectName: "menuMarkUnread"
                            symbol: "markunread"
                            text: "Mark as unread"
                            visible: tile.isRead
                            onTriggered: tile.markUnread()
                        }
                        SymbolItem {
                            objectName: "menuDelete"
                            symbol: "delete"
                            text: "Delete"
                            tint: AppTheme.colors.error
                            onTriggered: tile.deleteNow()
                        }
                    }
                }
            }
        }
    }
}
