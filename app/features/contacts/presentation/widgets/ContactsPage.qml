import QtQuick
import QtQuick.Controls
import Olvex.Shared
import Olvex.Contacts

// One contact tab: its list, or the loading, error or empty state; pulled down it refetches.
Item {
    id: page
    property alias source: contacts.source
    property alias search: contacts.search
    signal contactTapped(var contact)

    ContactListModel {
        id: contacts
    }

    ListView {
        id: list
        objectName: "contactsList"
        anchors.fill: parent
        model: contacts
        visible: count > 0
        clip: true
        onDragEnded: if (contentY < -64)
            contacts.refresh()
        delegate: ContactRow {
            onClicked: page.contactTapped(contacts.contactAt(index))
            onCallClicked: ContactActions.startCall(phoneNumber, page)
            onMessageClicked: ContactActions.startMessage(phoneNumber, page)
            AppDivider {
                anchors.bottom: parent.bottom
                x: 72
                width: parent.width - 88
            }
        }
    }
    StateView {
        anchors.fill: parent
        loading: contacts.loading
        errorText: contacts.errorText
        empty: contacts.isEmpty
        icon: contacts.emptyIcon
        title: contacts.emptyTitle
        subtitle: contacts.emptySubtitle
        onRetry: contacts.refresh()
    }
}
