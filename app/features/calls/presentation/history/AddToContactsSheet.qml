import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.CallHistory

// The history panel's "Add to Contacts": kind, first and last name and the caller's number.
AppSheet {
    id: sheet
    objectName: "addToContactsSheet"
    signal saved

    function show(firstName, phone) {
        form.start(firstName, phone);
        open();
    }
    onClosed: form.stop()

    AddToContactsModel {
        id: form
        onSaved: {
            sheet.close();
            sheet.saved();
        }
    }

    ColumnLayout {
        width: parent.width - 48
        x: 24
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Text {
                Layout.fillWidth: true
                text: "Add to Contacts"
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.weight: Font.Bold
                color: AppTheme.colors.textOnSurface
            }
            ToolButton {
                objectName: "addContactClose"
                contentItem: AppIcon {
                    name: "close"
                }
                onClicked: sheet.close()
            }
        }
        RowLayout {
            Layout.topMargin: 4
            spacing: 8
            // One kind is always chosen: a press on the chosen one leaves it chosen.
            AppChip {
                objectName: "addContactPersonal"
                text: "Personal"
                checkable: false
                checked: !form.isShared
                onClicked: form.isShared = false
            }
            AppChip {
                objectName: "addContactShared"
                text: "Shared"
                checkable: false
                checked: form.isShared
                onClicked: form.isShared = true
            }
        }
        AppTextField {
            objectName: "addContactFirstName"
            Layout.fillWidth: true
            Layout.topMargin: 4
            label: "First Name *"
            text: form.firstName
            onTextEdited: form.firstName = text
            errorText: form.firstNameError
        }
        AppTextField {
            objectName: "addContactLastName"
            Layout.fillWidth: true
            label: "Last Name"
            text: form.lastName
            onTextEdited: form.lastName = text
        }
        AppTextField {
            objectName: "addContactPhone"
            Layout.fillWidth: true
            label: "Phone Number *"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            text: form.phone
            onTextEdited: form.phone = text
            errorText: form.phoneError
        }
        AppButton {
            objectName: "addContactSave"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 16
            text: "Save Contact"
            onClicked: form.save()
        }
    }
}
