import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Contacts

// The address book: all contacts with search, the team directory with presence, favourites
// and recent contacts; calling, messaging and the detail and form sheets from a row.
Page {
    id: screen
    objectName: "contactsScreen"

    property var route
    property string searchQuery: ""

    function showMessageBar(text) { messageBar.show(text) }

    function open(file, properties) {
        const component = Qt.createComponent("../sheets/" + file + ".qml")
        if (component.status === Component.Error)
            console.warn(component.errorString())
        const sheet = component.createObject(screen, Object.assign({ context: screen }, properties))
        sheet.open()
        return sheet
    }
    function showContactDetail(contact) {
        const sheet = open("ContactDetailSheet", { contact: contact })
        sheet.editRequested.connect(function(c) { screen.showEditContactSheet(c) })
    }
    function showCreateContactSheet() { open("ContactFormSheet", {}) }
    function showEditContactSheet(contact) { open("ContactFormSheet", { contact: contact }) }
    function showSearchSheet() {
        const sheet = open("SearchSheet", { initialText: screen.searchQuery })
        sheet.searched.connect(function(text) {
            screen.searchQuery = text
            tabs.currentIndex = 0
        })
    }

    background: Rectangle { color: AppTheme.colors.pageBackground }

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
                contentItem: AppIcon { name: "search"; color: AppTheme.colors.textOnSurface }
                onClicked: screen.showSearchSheet()
            }
            AppTextButton {
                objectName: "contactsAddButton"
                text: "Add"
                onClicked: screen.showCreateContactSheet()
            }
        }

        TabBar {
            id: tabs
            objectName: "contactsTabs"
            Layout.fillWidth: true
            background: null
            // Readable in both themes: the window's Material theme does not follow ours.
            Material.accent: AppTheme.colors.primary
            Material.foreground: AppTheme.colors.textOnSurfaceVariant
            TabButton { objectName: "tabAll"; text: "All"; width: implicitWidth }
            TabButton { objectName: "tabExtensions"; text: "Extensions"; width: implicitWidth }
            TabButton { objectName: "tabFavorites"; text: "Favorites"; width: implicitWidth }
            TabButton { objectName: "tabRecent"; text: "Recent"; width: implicitWidth }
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
                currentIndex: tabs.currentIndex
                // Only the page on screen is built, so only its data is watched.
                Loader {
                    active: StackLayout.isCurrentItem
                    sourceComponent: ContactsPage {
                        source: ContactListModel.All
                        search: screen.searchQuery
                        onContactTapped: function(contact) { screen.showContactDetail(contact) }
                    }
                }
                Loader {
                    active: StackLayout.isCurrentItem
                    sourceComponent: TeamPage {
                        onMemberTapped: function(member) { screen.open("ColleagueSheet", { member: member }) }
                    }
                }
                Loader {
                    active: StackLayout.isCurrentItem
                    sourceComponent: ContactsPage {
                        source: ContactListModel.Favorites
                        onContactTapped: function(contact) { screen.showContactDetail(contact) }
                    }
                }
                Loader {
                    active: StackLayout.isCurrentItem
                    sourceComponent: ContactsPage {
                        source: ContactListModel.Recent
                        onContactTapped: function(contact) { screen.showContactDetail(contact) }
                    }
                }
            }
        }
    }

    MessageBar { id: messageBar }
}
