import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Core
import Olvex.Shared
import Olvex.Contacts
import Olvex.MessagingScreens

// The conversations of the inbox line, with the ways into a timeline and a new conversation.
Page {
    id: page
    property var route
    // On its own (outside a routed stack) the page navigates with the root router.
    readonly property var router: route ? route.router : RootNavigatorKey.currentRouter

    function showMessageBar(text) {
        bar.show(text);
    }

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    ConversationsScreenModel {
        id: screen
        onMessageBar: text => page.showMessageBar(text)
        onDeleteAsked: row => deleteDialog.openFor(row)
    }
    SwipeActionListModel {
        id: swipeActionModel
    }
    MessageBar {
        id: bar
    }

    ColumnLayout {
        anchors {
            fill: parent
            margins: 16
        }
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Messages"
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.Bold
                color: AppTheme.colors.textOnSurface
                elide: Text.ElideRight
            }
            AppButton {
                objectName: "newConversationButton"
                text: "New"
                enabled: screen.canCreate
                opacity: enabled ? 1 : 0.5
                topPadding: 8
                bottomPadding: 8
                onClicked: screen.createNew(page.router)
            }
        }

        MessagingSendFromSelector {
            Layout.fillWidth: true
            visible: screen.hasLines
        }

        LiquidGlassPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            borderRadius: 24
            blur: 16
            fillOpacity: 0.88
            padding: 0

            Item {
                width: parent.width
                height: parent.height

                Column {
                    objectName: "conversationsError"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: screen.body === ConversationsScreenModel.Error
                    spacing: 8
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Error loading messages"
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: AppTheme.colors.textOnSurface
                    }
                    Text {
                        objectName: "conversationsErrorText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: AppTheme.colors.textOnSurfaceVariant
                    }
                    AppButton {
                        objectName: "conversationsRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Retry"
                        onClicked: screen.retry()
                    }
                }

                ListView {
                    readonly property bool loading: screen.body === ConversationsScreenModel.LoadingLines || screen.body === ConversationsScreenModel.LoadingConversations
                    anchors.fill: parent
                    interactive: false
                    visible: loading
                    // No placeholder rows once loaded: each one shimmers for as long as it exists.
                    model: !loading ? 0 : screen.body === ConversationsScreenModel.LoadingLines ? 8 : 6
                    delegate: SkeletonConversationTile {
                    }
                }

                Text {
                    objectName: "conversationsEmptyText"
                    anchors.centerIn: parent
                    visible: screen.body === ConversationsScreenModel.NoLines || screen.body === ConversationsScreenModel.NoConversations
                    text: screen.body === ConversationsScreenModel.NoLines ? "No phone numbers available" : "No conversations yet"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: AppTheme.colors.textOnSurfaceVariant
                }

                ListView {
                    id: list
                    objectName: "conversationList"
                    anchors.fill: parent
                    clip: true
                    visible: screen.body === ConversationsScreenModel.List
                    model: screen.conversations
                    ScrollBar.vertical: ScrollBar {
                    }
                    property bool entering: true
                    Timer {
                        running: list.entering && list.count > 0
                        interval: 1500
                        onTriggered: list.entering = false
                    }
                    // Pulling past the top refreshes the list.
                    onDragEnded: if (contentY - originY < -60)
                        screen.refresh()
                    header: Item {
                        width: list.width
                        height: screen.refreshing ? 40 : 0
                        AppSpinner {
                            anchors.centerIn: parent
                            size: 22
                            strokeWidth: 2.5
                            visible: screen.refreshing
                        }
                    }
                    delegate: ConversationTile {
                        id: row
                        onClicked: screen.open(index, page.router)
                        onPressAndHold: options.openFor(index)
                        swipeActions: swipeActionModel
                        onSwiped: action => screen.swipe(index, action)
                        // The rows of the first fill come in one after another; rows built later
                        // (scrolled to, arriving) are there at once.
                        opacity: list.entering ? 0 : 1
                        Component.onCompleted: if (list.entering)
                            entrance.start()
                        SequentialAnimation {
                            id: entrance
                            PauseAnimation {
                                duration: row.index * 50
                            }
                            NumberAnimation {
                                target: row
                                property: "opacity"
                                to: 1
                                duration: 375
                                easing.type: Easing.InOutQuad
                            }
                        }
                        transform: Translate {
                            y: (1 - row.opacity) * 50
                        }
                    }
                }
            }
        }
    }

    AppSheet {
        id: options
        property int row: -1
        property var info: ({})
        function openFor(index) {
            row = index;
            info = screen.options(index);
            open();
        }

        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12
                RemotePicture {
                    width: 48
                    height: 48
                    source: options.info.avatarUrl || ""
                    initials: options.info.initials || ""
                    color: AppTheme.colors.primaryContainer
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "optionsName"
                        Layout.fillWidth: true
                        text: options.info.displayName || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: AppTheme.colors.textOnSurface
                    }
                    Text {
                        Layout.fillWidth: true
                        text: options.info.externalNumber || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: AppTheme.colors.textOnSurfaceVariant
                    }
                }
            }
            AppDivider {
                Layout.fillWidth: true
            }
            AppListTile {
                objectName: "optionsContact"
                Layout.fillWidth: true
                title: options.info.hasContact ? "View Contact" : "Create Contact"
                leading: Component {
                    AppIcon {
                        name: options.info.hasContact ? "person" : "person_add"
                    }
                }
                onClicked: {
                    const info = options.info;
                    options.close();
                    if (info.hasContact)
                        ContactActionSheet.showContactDetail(page, info.contactId);
                    else
                        ContactActionSheet.showCreateForm(page, info.name, function () {
                                screen.refresh();
                            }, info.externalNumber);
                }
            }
            AppListTile {
                objectName: "optionsPin"
                Layout.fillWidth: true
                title: options.info.isPinned ? "Unpin" : "Pin"
                leading: Component {
                    AppIcon {
                        name: "push_pin"
                        opacity: options.info.isPinned ? 1 : 0.6
                    }
                }
                onClicked: {
                    options.close();
                    page.showMessageBar(screen.unavailableText(options.info.isPinned ? ConversationsScreenModel.Unpin : ConversationsScreenModel.Pin));
                }
            }
            AppListTile {
                objectName: "optionsMute"
                Layout.fillWidth: true
                title: options.info.isMuted ? "Unmute" : "Mute"
                leading: Component {
                    AppIcon {
                        name: options.info.isMuted ? "notifications_off" : "notifications"
                    }
                }
                onClicked: {
                    options.close();
                    page.showMessageBar(screen.unavailableText(options.info.isMuted ? ConversationsScreenModel.Unmute : ConversationsScreenModel.Mute));
                }
            }
            Item {
                Layout.preferredHeight: 12
            }
        }
    }

    AppDialog {
        id: deleteDialog
        property string prompt
        function openFor(index) {
            prompt = screen.options(index).deletePrompt;
            open();
        }
        title: "Delete Conversation"
        width: Math.min(page.width - 32, 420)
        contentItem: Text {
            objectName: "deletePrompt"
            text: deleteDialog.prompt
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: AppTheme.colors.textOnSurfaceVariant
        }
        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            background: null
            AppTextButton {
                objectName: "deleteCancel"
                text: "Cancel"
                onClicked: deleteDialog.close()
            }
            AppTextButton {
                objectName: "deleteConfirm"
                text: "Delete"
                textColor: AppTheme.colors.error
                onClicked: {
                    deleteDialog.close();
                    page.showMessageBar(screen.unavailableText(ConversationsScreenModel.Delete));
                }
            }
        }
    }
}
