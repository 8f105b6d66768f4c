import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Contacts

// The contact form: the contacts screen's create and edit form, or (`quick`) the short
// create-only form other screens open, prefilled with a name and a number.
AppSheet {
    id: sheet
    objectName: "contactFormSheet"

    property bool quick: false
    property var contact
    property string prefillName
    property string prefillPhone
    property Item context
    readonly property var formState: ContactActions.form.state
    signal created

    frosted: true
    radius: 28
    blur: 14
    initialHeight: quick ? 0.85 : 0.9

    onClosed: destroy()
    Component.onCompleted: {
        ContactActions.form.clearError();
        if (contact !== undefined && contact !== null)
            form.edit(contact);
        else
            form.prefill(prefillName, prefillPhone);
    }

    ContactFormModel {
        id: form
        quick: sheet.quick
        context: sheet.context
        onSaved: function (message) {
            sheet.close();
            ContactActions.showMessageOn(sheet.context, message);
            if (!isEditing)
                sheet.created();
        }
    }

    component FormField: AppTextField {
        Layout.fillWidth: true
    }

    ColumnLayout {
        width: parent.width - 48
        x: 24
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "formTitle"
                text: form.title
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.weight: Font.Bold
                color: AppTheme.colors.textOnSurface
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "formClose"
                contentItem: AppIcon {
                    name: "close"
                }
                onClicked: sheet.close()
            }
        }

        // One kind is always chosen: a press on the chosen one leaves it chosen.
        RowLayout {
            spacing: 8
            AppChip {
                objectName: "formPersonal"
                text: "Personal"
                checkable: false
                checked: !form.isShared
                onClicked: form.isShared = false
            }
            AppChip {
                objectName: "formShared"
                text: "Shared"
                checkable: false
                checked: form.isShared
                onClicked: form.isShared = true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            FormField {
                objectName: "formFirstName"
                label: "First Name *"
                text: form.firstName
                onTextEdited: form.firstName = text
                errorText: form.firstNameError
                Layout.alignment: Qt.AlignTop
            }
            FormField {
                objectName: "formLastName"
                label: "Last Name"
                text: form.lastName
                onTextEdited: form.lastName = text
                Layout.alignment: Qt.AlignTop
            }
        }
        FormField {
            objectName: "formPhone"
            label: "Phone Number *"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            text: form.phone
            onTextEdited: form.phone = text
            errorText: form.phoneError
        }
        FormField {
            objectName: "formMobile"
            label: "Mobile Number"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            text: form.mobile
            onTextEdited: form.mobile = text
        }
        FormField {
            objectName: "formEmail"
            label: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly
            text: form.email
            onTextEdited: form.email = text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            FormField {
                objectName: "formCompany"
                label: "Company"
                text: form.company
                onTextEdited: form.company = text
            }
            FormField {
                visible: !sheet.quick
                objectName: "formJobTitle"
                label: "Job Title"
                text: form.jobTitle
                onTextEdited: form.jobTitle = text
            }
        }
        AppTextArea {
            visible: !sheet.quick
            objectName: "formAddress"
            Layout.fillWidth: true
            label: "Address"
            lines: 2
            text: form.address
            onTextEdited: form.address = text
        }
        AppTextArea {
            visible: !sheet.quick
            objectName: "formNotes"
            Layout.fillWidth: true
            label: "Notes"
            lines: 3
            text: form.notes
            onTextEdited: form.notes = text
        }

        RowLayout {
            Layout.fillWidth: true
            AppIcon {
                name: form.isFavorite ? "star" : "star_border"
                color: form.isFavorite ? AppTheme.colors.contactFavorite : AppTheme.colors.textOnSurfaceVariant
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                // A layout grows no wider than its widest filling child: the switch then sits at the end.
                Text {
                    Layout.fillWidth: true
                    text: "Add to Favorites"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: AppTheme.colors.textOnSurface
                }
                Text {
                    Layout.fillWidth: true
                    visible: !sheet.quick
                    text: "Quick access from favorites list"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: AppTheme.colors.textOnSurfaceVariant
                }
            }
            Switch {
                objectName: "formFavorite"
                // Readable in both themes: the window's Material theme does not follow ours.
                Material.accent: AppTheme.colors.primary
                checked: form.isFavorite
                onToggled: form.isFavorite = checked
            }
        }

        Text {
            objectName: "formError"
            visible: sheet.formState.hasError
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: sheet.formState.error
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: AppTheme.colors.error
        }

        AppButton {
            objectName: "formSubmit"
            Layout.fillWidth: true
            text: sheet.formState.isLoading ? "" : form.submitText
            enabled: !form.busy
            onClicked: form.save()
            BusyIndicator {
                objectName: "formSpinner"
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: sheet.formState.isLoading
                running: visible
            }
        }
        AppTextButton {
            visible: !sheet.quick
            objectName: "formCancel"
            Layout.fillWidth: true
            text: "Cancel"
            onClicked: sheet.close()
        }
    }
}
