import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Settings
import Olvex.SettingsScreens

// The signed-in user's own record: photo, names, contact details, organisation and extension.
Page {
    id: page
    property var route

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    ProfileScreenModel {
        id: profile
        onMessage: function (text) {
            bar.show(text);
        }
    }

    header: PageHeader {
        title: "Profile"
        onBack: page.route.router.pop()
        AppTextButton {
            objectName: "editButton"
            visible: profile.hasUser && !profile.editing
            text: "Edit"
            onClicked: profile.editing = true
        }
        AppTextButton {
            objectName: "saveButton"
            visible: profile.hasUser && profile.editing && !profile.saving
            text: "Save"
            onClicked: profile.save()
        }
        AppSpinner {
            visible: profile.saving
            size: 22
            strokeWidth: 3
            Layout.rightMargin: 12
        }
    }

    AppSpinner {
        anchors.centerIn: parent
        visible: !profile.hasUser
    }

    component FieldRow: RowLayout {
        id: fieldRow
        property string label
        property alias text: field.text
        property alias field: field
        width: parent ? parent.width : 0
        height: 48
        spacing: 12
        Text {
            text: fieldRow.label
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: AppTheme.colors.textOnSurfaceVariant
            Layout.preferredWidth: 100
            Layout.leftMargin: 16
        }
        TextField {
            id: field
            readOnly: !profile.editing
            verticalAlignment: TextInput.AlignVCenter
            topPadding: 0
            bottomPadding: 0
            placeholderText: profile.editing && text.length === 0 ? "Enter " + fieldRow.label : ""
            font.pixelSize: 15
            color: AppTheme.colors.textOnSurface
            background: Item {
            }
            Layout.fillWidth: true
            Layout.rightMargin: 16
        }
    }
    component InfoRow: RowLayout {
        id: infoRow
        property string label
        property string value
        property color valueColor: AppTheme.colors.textOnSurface
        width: parent ? parent.width : 0
        height: 48
        spacing: 12
        Text {
            text: infoRow.label
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: AppTheme.colors.textOnSurfaceVariant
            Layout.preferredWidth: 140
            Layout.leftMargin: 16
        }
        Text {
            text: infoRow.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 15
            color: infoRow.valueColor
            Layout.fillWidth: true
            Layout.rightMargin: 16
        }
    }
    component Divider: Rectangle {
        x: 16
        width: parent ? parent.width - 16 : 0
        height: 1
        color: AppTheme.colors.outlineVariant
        opacity: 0.6
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: profile.hasUser
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: column
            x: Math.max(20, (flick.width - width) / 2)
            y: 8
            width: Math.min(flick.width - 40, 720)
            spacing: 10

            Item {
                width: parent.width
                height: 112
                MouseArea {
                    objectName: "avatarButton"
                    anchors.centerIn: parent
                    width: 100
                    height: 100
                    cursorShape: Qt.PointingHandCursor
                    onClicked: profile.pickAndUploadAvatar()
                    ProfileAvatar {
                        anchors.fill: parent
                        size: 100
                        url: profile.avatarUrl
                        initials: profile.initials
                    }
                    Rectangle {
                        visible: !profile.uploading
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 30
                        height: 30
                        radius: 15
                        color: AppTheme.colors.primary
                        border.color: AppTheme.colors.pageBackground
                        border.width: 2
                        AppIcon {
                            anchors.centerIn: parent
                            name: "photo_camera"
                            size: 16
                            color: AppTheme.colors.textOnPrimary
                        }
                    }
                    Rectangle {
                        objectName: "uploadingCover"
                        visible: profile.uploading
                        anchors.fill: parent
                        radius: width / 2
                        color: AppTheme.colors.pictureScrim
                        AppSpinner {
                            anchors.centerIn: parent
                            size: 32
                            color: AppTheme.colors.textOnPictureScrim
                        }
                    }
                }
            }
            Text {
                objectName: "profileName"
                visible: !profile.editing
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: profile.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 22
                font.weight: Font.Bold
                color: AppTheme.colors.textOnSurface
            }
            Text {
                objectName: "profileRole"
                visible: !profile.editing
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: profile.roleText
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: AppTheme.colors.textOnSurfaceVariant
            }

            SectionLabel {
                text: "Personal information"
            }
            SettingsCard {
                FieldRow {
                    objectName: "firstNameRow"
                    label: "First Name"
                    text: profile.firstName
                    field.onTextEdited: profile.firstName = field.text
                    field.objectName: "firstNameField"
                }
                Divider {
                }
                FieldRow {
                    label: "Last Name"
                    text: profile.lastName
                    field.onTextEdited: profile.lastName = field.text
                    field.objectName: "lastNameField"
                }
            }
            SectionLabel {
                text: "Contact information"
            }
            SettingsCard {
                FieldRow {
                    label: "Email"
                    text: profile.email
                    field.onTextEdited: profile.email = field.text
                    field.inputMethodHints: Qt.ImhEmailCharactersOnly
                    field.objectName: "emailField"
                }
                Divider {
                }
                FieldRow {
                    label: "Phone"
                    text: profile.phone
                    field.onTextEdited: profile.phone = field.text
                    field.inputMethodHints: Qt.ImhDialableCharactersOnly
                    field.objectName: "phoneField"
                }
            }
            SectionLabel {
                visible: profile.hasTenant
                text: "Organization"
            }
            SettingsCard {
                visible: profile.hasTenant
                InfoRow {
                    label: "Company"
                    value: profile.company
                }
                Divider {
                    visible: profile.domain.length > 0
                }
                InfoRow {
                    visible: profile.domain.length > 0
                    label: "Domain"
                    value: profile.domain
                }
            }
            SectionLabel {
                visible: profile.hasExtension
                text: "Extension"
            }
            SettingsCard {
                visible: profile.hasExtension
                InfoRow {
                    objectName: "extensionNumberRow"
                    label: "Extension Number"
                    value: profile.extensionNumber
                }
                Divider {
                }
                InfoRow {
                    label: "Voicemail"
                    value: profile.voicemailEnabled ? "Enabled" : "Disabled"
                    valueColor: profile.voicemailEnabled ? AppTheme.colors.statusOn : AppTheme.colors.statusOff
                }
                Divider {
                }
                InfoRow {
                    label: "Do Not Disturb"
                    value: profile.dndEnabled ? "Enabled" : "Disabled"
                    valueColor: profile.dndEnabled ? AppTheme.colors.error : AppTheme.colors.statusOff
                }
            }
        }
    }

    MessageBar {
        id: bar
    }
}
