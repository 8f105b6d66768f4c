import QtQuick
import Olvex.CallHistory
import Olvex.Contacts

// The phone section's list: the call history panel, whose picks seed the dial card. The
// history's contact requests open the address book's sheets from here.
DesktopCallHistoryPanel {
    id: pane

    Connections {
        target: ContactSheets
        function onContactDetailRequested(contactId) { ContactActionSheet.showContactDetail(pane, contactId) }
        function onCreateFormRequested(name, phoneNumber) {
            ContactActionSheet.showCreateForm(pane, name.length > 0 ? name : null, function() { ContactSheets.contactCreated() }, phoneNumber)
        }
    }
}
