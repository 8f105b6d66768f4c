import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.AppShell
import Olvex.MessagingScreens

// The messages section's list: the inbox line, search, "New message" and the conversations.
ListPane {
    id: pane
    property var selectedId

    MessagesPaneModel {
        id: messages
        selectedId: pane.selectedId
    }
    Component.onCompleted: Qt.callLater(messages.start)

    model: messages
    view: messages.view
    errorText: messages.errorText
    emptyIcon: "chat_bubble_outline"
    emptyTitle: "No messages"
    emptyMessage: "Your conversation history will appear here."
    onRetry: messages.retry()

    header: PaneHeader {
        title: "Messages"
        action: ToolButton {
            objectName: "newMessageButton"
            enabled: messages.canCreate
            ToolTip.visible: hovered
            ToolTip.text: "New message"
            contentItem: AppIcon {
                name: "add_circle_outline"
                color: parent.enabled ? AppTheme.colors.brand : AppTheme.colors.outline
            }
            onClicked: messages.newMessage()
        }
        MessagingInboxLineSelector {
            Layout.fillWidth: true
        }
        PaneSearchField {
            Layout.fillWidth: true
            hint: "Search conversations..."
            onEdited: text => messages.query = text
        }
    }

    delegate: PaneRow {
        objectName: "conversationRow_" + model.conversationId
        title: model.name
        subtitle: model.subtitle
        initials: model.initials
        gradientAvatar: true
        selected: model.selected
        titleWeight: model.unreadCount > 0 ? Font.ExtraBold : Font.DemiBold
        onClicked: messages.open(index)
        trailing: [
            Rectangle {
                visible: model.unreadCount > 0
                objectName: "unreadBadge"
                width: Math.max(20, count.implicitWidth + 10)
                height: 20
                radius: 10
                color: AppTheme.colors.unreadMark
                Label {
                    id: count
                    anchors.centerIn: parent
                    text: model.unreadCount
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 11
                    font.weight: Font.Black
                }
            },
            Label {
                visible: model.unreadCount === 0 && model.weekday.length > 0
                text: model.weekday
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: AppTheme.colors.textFaint
            }
        ]
    }
}
