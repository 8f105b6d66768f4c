import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Contacts

// The address book: all contacts with search, the team directory with presence, favourites
// and recent contacts; calling, messaging and the detail and form sheets from a row.
Page {
    id: page
    objectName: "contactsScreen"

    property var route

    function showMessageBar(text) {
        messageBar.show(text);
    }

    ContactsScreenModel {
        id: screenModel
        screen: page
    }

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: "Contacts"
                textFormat: Text.PlainText
                font.pixelSize: 28
                font.weight: Font.Bold
                color: AppTheme.colors.textOnSurface
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "contactsSearchButton"
                contentItem: AppIcon {
                    name: "search"
                    color: AppTheme.colors.textOnSurface
                }
                onClicked: screenModel.showSearch()
            }
            AppTextButton {
                objectName: "contactsAddButton"
                text: "Add"
                onClicked: screenModel.showCreateForm()
            }
        }

        TabBar {
            id: tabs
            objectName: "contactsTabs"
            currentIndex: screenModel.tab
            onCurrentIndexChanged: screenModel.tab = currentIndex
            Layout.fillWidth: true
            background: null
            // Readable in both themes: the window's Material theme does not follow ours.
            Material.accent: AppTheme.colors.primary
            Material.foreground: AppTheme.colors.textOnSurfaceVariant
            TabButton {
                objectName: "tabAll"
                text: "All"
                width: implicitWidth
            }
            TabButton {
                objectName: "tabExtensions"
                text: "Extensions"
                width: implicitWidth
            }
            TabButton {
                objectName: "tabFavorites"
                text: "Favorites"
                width: implicitWidth
            }
            TabButton {
                objectName: "tabRecent"
                text: "Recent"
                width: implicitWidth
            }
        }

        LiquidGlassPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 0
            borderRadius: 24
            blur: 16
            fillOpacity: 0.88
            clip: true

            StackLayout {
                anchors.fill: parent
                currentIndex: screenModel.tab
                // Only the page on screen is built, so only its data is watched.
                Loader {
                    active: StackLayout.isCurrentItem
                    sourceComponent: ContactsPage {
                        source: ContactListModel.All
                        search: screenModel.searchQuery
                        onContactTapped: function (contact) {
                            screenModel.showContact(contact);
                        }
                    }
                }
                Loader {
                    active: StackLayout.isCurrentItem
                    sourceComponent: TeamPage {
                        onMemberTapped: function (member) {
                            screenModel.showColleague(member);
                        }
                    }
                }
                Loader {
                    active: StackLayout.isCurrentItem
                    sourceComponent: ContactsPage {
                        source: ContactListModel.Favorites
                        onContactTapped: function (contact) {
                            screenModel.showContact(contact);
                        }
                    }
                }
                Loader {
                    active: StackLayout.isCurrentItem
                    sourceComponent: ContactsPage {
                        source: ContactListModel.Recent
                        onContactTapped: function (contact) {
                            screenModel.showContact(contact);
                        }
                    }
                }
            }
        }
    }

    MessageBar {
        id: messageBar
    }
}
