import QtQuick
import QtQuick.Controls.Material
import Olvex.Core
import Olvex.Auth
import Olvex.Shared

// Opened from a reset link: checks the link, then sets a new password.
AuthScaffold {
    id: page
    property var route
    readonly property string token: route ? route.arguments.token : ""
    readonly property string email: route ? route.arguments.email : ""
    readonly property int kind: PasswordResetController.state.kind
    readonly property bool busy: kind === PasswordResetKind.Loading
    // The content shown, by the first rule that applies.
    readonly property string shown: token.length === 0 || email.length === 0 ? "invalid" : kind === PasswordResetKind.TokenValidating || kind === PasswordResetKind.Initial ? "checking" : kind === PasswordResetKind.TokenInvalid ? "invalid" : kind === PasswordResetKind.Success ? "success" : "form"

    showBack: true
    onBack: goTo("/login")

    function goTo(location) {
        PasswordResetController.reset();
        route.router.go(location);
    }

    function validatePassword(value) {
        if (value.length === 0)
            return "Password is required";
        return value.length < 8 ? "Password must be at least 8 characters" : "";
    }

    function validateConfirmPassword(value) {
        if (value.length === 0)
            return "Please confirm your password";
        return value !== passwordField.text ? "Passwords do not match" : "";
    }

    function handleSubmit() {
        passwordField.errorText = validatePassword(passwordField.text);
        confirmField.errorText = validateConfirmPassword(confirmField.text);
        if (passwordField.errorText.length === 0 && confirmField.errorText.length === 0)
            PasswordResetController.submitNewPassword(email, passwordField.text, confirmField.text, token);
    }

    // After the first frame: check the link, or start from a clean state.
    Component.onCompleted: Qt.callLater(() => {
            if (token.length > 0 && email.length > 0)
                PasswordResetController.checkResetLink(token, email);
            else
                PasswordResetController.reset();
        })

    Connections {
        target: PasswordResetController
        function onStateChanged() {
            if (PasswordResetController.state.kind === PasswordResetKind.Error)
                page.showError(PasswordResetController.state.message);
        }
    }

    // Checking the link.
    Column {
        visible: page.shown === "checking"
        width: parent.width
        spacing: 16
        AppSpinner {
            objectName: "validatingSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "validatingText"
            width: parent.width
            text: "Validating reset link..."
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 15
            color: AppTheme.colors.textOnSurfaceVariant
        }
    }

    Column {
        visible: page.shown !== "checking"
        width: parent.width
        spacing: 0

        AppIcon {
            name: page.shown === "invalid" ? "error_outline" : page.shown === "success" ? "check_circle" : "lock_outline"
            size: 72
            color: page.shown === "invalid" ? AppTheme.colors.error : AppTheme.colors.primary
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item {
            width: 1
            height: 24
        }
        Text {
            objectName: "heading"
            width: parent.width
            text: page.shown === "invalid" ? "Invalid Link" : page.shown === "success" ? "Success!" : "Set New Password"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 28
            font.weight: Font.Bold
            color: AppTheme.colors.textOnSurface
        }
        Item {
            width: 1
            height: 12
        }
        Text {
            width: parent.width
            text: page.shown === "invalid" ? "This password reset link is invalid or has expired. Please request a new one." : page.shown === "success" ? "Your password has been successfully reset. You can now sign in with your new password." : "Create a secure password to protect your account."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 15
            color: AppTheme.colors.textOnSurfaceVariant
        }
        Item {
            width: 1
            height: 32
        }

        // The success content has its button without a panel.
        BusyButton {
            objectName: "returnToLoginButton"
            visible: page.shown === "success"
            text: "Return to Login"
            onClicked: page.goTo("/login")
        }

        LiquidGlassPanel {
            visible: page.shown === "invalid" || page.shown === "form"
            width: parent.width
            height: implicitHeight
            padding: 24
            borderRadius: 32
            blur: 20
            fillOpacity: 0.88
            source: page.backdrop

            Column {
                width: parent.width
                spacing: 16

                BusyButton {
                    objectName: "requestNewLinkButton"
                    visible: page.shown === "invalid"
                    text: "Request New Link"
                    onClicked: page.goTo("/forgot-password")
                }
                PasswordField {
                    id: passwordField
                    objectName: "newPasswordField"
                    visible: page.shown === "form"
                    width: parent.width
                    label: "New Password"
                    enabled: !page.busy
                    onAccepted: confirmField.forceActiveFocus()
                }
                PasswordField {
                    id: confirmField
                    objectName: "confirmPasswordField"
                    visible: page.shown === "form"
                    width: parent.width
                    label: "Confirm Password"
                    enabled: !page.busy
                    onAccepted: page.handleSubmit()
                }
                BusyButton {
                    objectName: "resetPasswordButton"
                    visible: page.shown === "form"
                    text: "Reset Password"
                    busy: page.busy
                    onClicked: page.handleSubmit()
                }
                AppTextButton {
                    objectName: "backToLoginButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Back to Login"
                    enabled: !page.busy
                    onClicked: page.goTo("/login")
                }
            }
        }
    }
}
