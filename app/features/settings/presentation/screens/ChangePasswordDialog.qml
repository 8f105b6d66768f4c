import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// Current, new and confirmed password, sent exactly as typed. The fields empty whenever the
// dialog closes, so no password stays in memory behind it.
AppDialog {
    id: dialog
    objectName: "changePasswordDialog"
    property bool busy: false
    signal update(string current, string password, string confirmation)

    title: "Change Password"
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        current.text = "";
        password.text = "";
        confirmation.text = "";
    }

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            text: "Enter your current password and choose a new one."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: AppTheme.colors.textOnSurfaceVariant
            Layout.fillWidth: true
        }
        AppTextField {
            id: current
            objectName: "currentPasswordField"
            label: "Current Password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            Layout.fillWidth: true
        }
        AppTextField {
            id: password
            objectName: "newPasswordField"
            label: "New Password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            Layout.fillWidth: true
        }
        AppTextField {
            id: confirmation
            objectName: "confirmPasswordField"
            label: "Confirm Password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            Layout.fillWidth: true
        }
    }

    footer: RowLayout {
        spacing: 8
        Item {
            Layout.fillWidth: true
        }
        AppTextButton {
            text: "Cancel"
            onClicked: dialog.close()
            Layout.bottomMargin: 16
        }
        AppButton {
            objectName: "updatePasswordButton"
            text: "Update"
            enabled: !dialog.busy
            onClicked: dialog.update(current.text, password.text, confirmation.text)
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
        }
    }
}
