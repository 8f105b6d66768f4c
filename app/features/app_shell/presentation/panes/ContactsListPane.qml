import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.AppShell

// The contacts section's list: the directory search and up to 200 people.
ListPane {
    id: pane
    property var selectedId

    ContactsPaneModel {
        id: contacts
        selectedId: pane.selectedId
    }

    model: contacts
    view: contacts.view
    errorText: contacts.errorText
    emptyIcon: "person_search"
    emptyTitle: "No results"
    emptyMessage: "Try searching for someone else."
    onRetry: contacts.retry()

    header: PaneHeader {
        title: "Contacts"
        subtitle: "Directory"
        PaneSearchField {
            Layout.fillWidth: true
            hint: "Search people..."
            onEdited: text => contacts.query = text
        }
    }

    delegate: PaneRow {
        objectName: "contactRow_" + model.contactId
        title: model.name
        subtitle: model.phoneNumber
        initials: model.initials
        gradientAvatar: true
        selected: model.selected
        onClicked: contacts.open(index)
        trailing: AppIcon {
            visible: model.isFavorite
            name: "star"
            size: 18
            color: AppTheme.colors.favorite
        }
    }
}
