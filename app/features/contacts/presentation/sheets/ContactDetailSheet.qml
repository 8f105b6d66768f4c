import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Contacts

// A contact's detail. Read-only (opened by id from other screens: fetched while open, "Close"
// only), or the contacts screen's own with call, message, mail, favourite, edit and delete.
AppSheet {
    id: sheet
    objectName: "contactDetailSheet"

    property bool readOnly: false
    property var contact
    property int contactId: 0
    property Item context
    readonly property bool busy: ContactActions.form.state.isLoading
    signal editRequested(var contact)

    // The one opened by id rises to 70 % and drags; the screen's own is as tall as its content.
    initialHeight: readOnly ? 0.7 : 0
    radius: readOnly ? 20 : 32

    onClosed: destroy()
    Component.onCompleted: {
        ContactActions.form.clearError();
        if (contact !== undefined && contact !== null)
            details.contact = contact;
        else if (contactId > 0)
            details.contactId = contactId;
    }

    ContactDetailModel {
        id: details
    }

    function call(number) {
        sheet.close();
        ContactActions.startCall(number, sheet.context);
    }

    Column {
        width: parent.width
        spacing: 12
        leftPadding: 24
        rightPadding: 24

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: details.loading
            running: visible
        }
        Column {
            visible: details.errorText.length > 0
            width: parent.width - 48
            spacing: 8
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"
                size: 48
                color: AppTheme.colors.error
            }
            Text {
                objectName: "detailLoadError"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Failed to load contact"
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: AppTheme.colors.textOnSurface
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: details.errorText
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: AppTheme.colors.textOnSurfaceVariant
            }
        }

        ColumnLayout {
            visible: details.hasContact
            width: parent.width - 48
            spacing: 12

            RemotePicture {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 100
                Layout.preferredHeight: 100
                source: sheet.readOnly ? "" : details.photoUrl
                initials: details.initials
            }
            Text {
                objectName: "detailName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: details.displayName
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.Bold
                color: AppTheme.colors.textOnSurface
            }
            Text {
                objectName: "detailSubtitle"
                visible: details.hasSubtitle
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: details.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: AppTheme.colors.textOnSurfaceVariant
            }
            AppChip {
                visible: sheet.readOnly
                Layout.alignment: Qt.AlignHCenter
                text: details.isShared ? "Shared" : "Personal"
                enabled: false
            }
            Row {
                visible: !sheet.readOnly
                Layout.alignment: Qt.AlignHCenter
                spacing: 20
                QuickActionCircle {
                    objectName: "detailCall"
                    iconName: "phone"
                    label: "Call"
                    tint: AppTheme.colors.actionCall
                    onClicked: sheet.call(details.phone)
                }
                QuickActionCircle {
                    objectName: "detailMessage"
                    iconName: "message"
                    label: "Message"
                    tint: AppTheme.colors.actionMessage
                    onClicked: {
                        sheet.close();
                        ContactActions.startMessage(details.phone, sheet.context);
                    }
                }
                QuickActionCircle {
                    visible: details.hasEmail
                    objectName: "detailMail"
                    iconName: "mail"
                    label: "Mail"
                    tint: AppTheme.colors.actionMail
                    onClicked: ContactActions.sendEmail(details.email, sheet.context)
                }
                QuickActionCircle {
                    objectName: "detailFavorite"
                    iconName: details.isFavorite ? "star" : "star_border"
                    label: "Favorite"
                    tint: AppTheme.colors.contactFavorite
                    button.enabled: !sheet.busy
                    onClicked: ContactActions.toggleFavorite(details.contactId, sheet.context)
                }
            }

            LiquidGlassPanel {
                Layout.fillWidth: true
                Layout.preferredHeight: rows.implicitHeight + 16
                padding: 8
                borderRadius: 20
                blur: 10
                fillOpacity: 0.1
                Column {
                    id: rows
                    width: parent.width
                    ContactInfoTile {
                        objectName: "detailPhone"
                        label: sheet.readOnly ? "Phone" : "phone"
                        value: details.phone
                        iconName: "phone"
                        tappable: !sheet.readOnly
                        onTapped: sheet.call(details.phone)
                        onLongPressed: ContactActions.copyToClipboard(details.phone, "Phone", sheet.context)
                    }
                    ContactInfoTile {
                        visible: details.hasMobile
                        label: sheet.readOnly ? "Mobile" : "mobile"
                        value: details.mobile
                        iconName: "smartphone"
                        tappable: !sheet.readOnly
                        onTapped: sheet.call(details.mobile)
                        onLongPressed: ContactActions.copyToClipboard(details.mobile, "Mobile", sheet.context)
                    }
                    ContactInfoTile {
                        visible: details.hasEmail
                        label: sheet.readOnly ? "Email" : "email"
                        value: details.email
                        iconName: "mail"
                        tappable: !sheet.readOnly
                        onTapped: ContactActions.sendEmail(details.email, sheet.context)
                        onLongPressed: ContactActions.copyToClipboard(details.email, "Email", sheet.context)
                    }
                    ContactInfoTile {
                        visible: details.hasAddress
                        label: sheet.readOnly ? "Address" : "address"
                        value: details.address
                        iconName: "location_on"
                        tappable: !sheet.readOnly
                        onTapped: ContactActions.openMaps(details.address, sheet.context)
                        onLongPressed: ContactActions.copyToClipboard(details.address, "Address", sheet.context)
                    }
                    ContactInfoTile {
                        visible: details.hasNotes
                        label: sheet.readOnly ? "Notes" : "notes"
                        value: details.notes
                        iconName: "notes"
                        tappable: false
                        onLongPressed: ContactActions.copyToClipboard(details.notes, "Notes", sheet.context)
                    }
                }
            }

            AppButton {
                visible: !sheet.readOnly
                objectName: "detailEdit"
                Layout.fillWidth: true
                text: "Edit Contact"
                onClicked: {
                    const c = details.contact;
                    sheet.close();
                    sheet.editRequested(c);
                }
            }
            DangerTextButton {
                visible: !sheet.readOnly
                objectName: "detailDelete"
                Layout.fillWidth: true
                text: "Delete Contact"
                enabled: !sheet.busy
                onClicked: confirm.open()
            }
            AppOutlinedButton {
                visible: sheet.readOnly
                objectName: "detailClose"
                Layout.fillWidth: true
                text: "Close"
                onClicked: sheet.close()
            }
        }
    }

    AppDialog {
        id: confirm
        objectName: "deleteDialog"
        title: "Delete Contact"
        width: Math.min(400, (parent ? parent.width : 400) - 32)
        contentItem: Text {
            text: details.deleteQuestion
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.colors.textOnSurface
            font.pixelSize: 15
        }
        footer: DialogButtonBox {
            AppTextButton {
                text: "Cancel"
                onClicked: confirm.close()
            }
            DangerTextButton {
                objectName: "deleteConfirm"
                text: "Delete"
                onClicked: {
                    confirm.close();
                    ContactActions.deleteContact(details.contactId, sheet, sheet.context);
                }
            }
        }
    }
}
