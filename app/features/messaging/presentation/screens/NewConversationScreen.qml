import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Core
import Olvex.Shared
import Olvex.MessagingScreens

// Starts a conversation on a line, with a contact from the list or a typed number.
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

    NewConversationScreenModel {
        id: screen
        phoneNumberId: page.route ? page.route.arguments.phoneNumberId : 0
        phoneText: phoneField.text
        onFailed: function (text) {
            bar.show(text.length > 0 ? text : "Could not start the conversation");
        }
    }
    MessageBar {
        id: bar
    }

    component GlassField: TextField {
        property string icon
        leftPadding: 40
        font.pixelSize: 15
        color: AppTheme.colors.textOnSurface
        background: Rectangle {
            radius: 14
            color: Qt.rgba(1, 1, 1, AppTheme.isDark ? 0.08 : 0.7)
            border.width: parent.activeFocus ? 2 : 1
            border.color: parent.activeFocus ? AppTheme.colors.primary : AppTheme.withAlpha(AppTheme.colors.textOnSurface, 0.12)
            AppIcon {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                name: parent.parent.icon
                size: 20
            }
        }
    }

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        RowLayout {
            anchors {
                fill: parent
                leftMargin: 4
                rightMargin: 16
            }
            ToolButton {
                objectName: "newConversationBack"
                contentItem: AppIcon {
                    name: "arrow_back"
                    color: AppTheme.colors.textOnSurface
                }
                onClicked: if (page.router)
                    page.router.pop()
            }
            Text {
                Layout.fillWidth: true
                text: "New Conversation"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: AppTheme.colors.textOnSurface
            }
        }
    }

    ColumnLayout {
        anchors {
            fill: parent
            margins: 16
        }
        spacing: 12

        GlassField {
            id: searchField
            objectName: "contactSearchField"
            Layout.fillWidth: true
            icon: "search"
            placeholderText: "Search contacts..."
            rightPadding: 40
            onTextEdited: screen.searchChanged(text)
            ToolButton {
                objectName: "contactSearchClear"
                anchors {
                    right: parent.right
                    verticalCenter: parent.verticalCenter
                }
                visible: searchField.text.length > 0
                contentItem: AppIcon {
                    name: "close"
                    size: 18
                }
                onClicked: {
                    searchField.clear();
                    screen.clearSearch();
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            GlassField {
                id: phoneField
                objectName: "phoneNumberField"
                Layout.fillWidth: true
                icon: "phone"
                placeholderText: "Or enter phone number..."
                inputMethodHints: Qt.ImhDialableCharactersOnly
            }
            AppButton {
                objectName: "startConversationButton"
                text: screen.isCreating ? "" : "Start"
                enabled: screen.canStart
                onClicked: screen.start(page.router)
                AppSpinner {
                    anchors.centerIn: parent
                    visible: screen.isCreating
                    size: 18
                    strokeWidth: 2
                    color: AppTheme.colors.textOnPrimary
                    trackColor: "transparent"
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Contacts"
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: AppTheme.colors.textOnSurface
            }
            AppChip {
                objectName: "favoritesChip"
                text: "Favorites"
                checkable: true
                checked: screen.favoritesOnly
                onClicked: screen.setFavoritesOnly(checked, searchField.text)
                contentItem: Row {
                    spacing: 4
                    AppIcon {
                        name: parent.parent.checked ? "star" : "star_border"
                        size: 16
                        color: AppTheme.colors.favorite
                    }
                    Text {
                        text: "Favorites"
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: AppTheme.colors.textOnSurface
                    }
                }
            }
        }

        LiquidGlassPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            borderRadius: 24
            blur: 14
            fillOpacity: 0.88
            padding: 0

            Item {
                width: parent.width
                height: parent.height

                AppSpinner {
                    anchors.centerIn: parent
                    visible: screen.body === NewConversationScreenModel.Loading
                }
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: screen.body === NewConversationScreenModel.Error
                    spacing: 8
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Error loading contacts"
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: AppTheme.colors.textOnSurface
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: AppTheme.colors.textOnSurfaceVariant
                    }
                    AppButton {
                        objectName: "contactsRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Retry"
                        onClicked: screen.retry()
                    }
                }
                Text {
                    objectName: "noContactsText"
                    anchors.centerIn: parent
                    visible: screen.body === NewConversationScreenModel.Empty
                    text: "No contacts found"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: AppTheme.colors.textOnSurfaceVariant
                }
                ListView {
                    anchors.fill: parent
                    clip: true
                    visible: screen.body === NewConversationScreenModel.List
                    model: screen.contacts
                    ScrollBar.vertical: ScrollBar {
                    }
                    delegate: ItemDelegate {
                        id: contactRow
                        required property int index
                        required property string name
                        required property string initials
                        required property string subtitle
                        required property bool isFavorite
                        required property string avatarUrl
                        objectName: "smsContactRow"
                        width: ListView.view.width
                        height: 64
                        enabled: !screen.isCreating
                        onClicked: screen.startWithContact(index, page.router)
                        contentItem: RowLayout {
                            spacing: 12
                            RemotePicture {
                                width: 40
                                height: 40
                                Layout.preferredWidth: 40
                                Layout.preferredHeight: 40
                                source: contactRow.avatarUrl
                                initials: contactRow.initials
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                RowLayout {
                                    Layout.fillWidth: true
                                    Text {
                                        objectName: "smsContactName"
                                        Layout.fillWidth: true
                                        text: contactRow.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: 15
                                        font.weight: Font.Medium
                                        color: AppTheme.colors.textOnSurface
                                    }
                                    AppIcon {
                                        visible: contactRow.isFavorite
                                        name: "star"
                                        size: 16
                                        color: AppTheme.colors.favorite
                                    }
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: contactRow.subtitle
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    color: AppTheme.colors.textOnSurfaceVariant
                                }
                            }
                            Item {
                                Layout.preferredWidth: 24
                                Layout.preferredHeight: 24
                                AppIcon {
                                    anchors.centerIn: parent
                                    visible: !screen.isCreating
                                    name: "message"
                                    size: 20
                                    color: AppTheme.colors.primary
                                }
                                AppSpinner {
                                    anchors.centerIn: parent
                                    visible: screen.isCreating
                                    size: 18
                                    strokeWidth: 2
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
