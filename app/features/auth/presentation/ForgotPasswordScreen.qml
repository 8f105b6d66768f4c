import QtQuick
import QtQuick.Controls.Material
import Olvex.Core
import Olvex.Auth
import Olvex.Shared

// Asks for a password-reset link by e-mail.
AuthScaffold {
    id: page
    property var route
    readonly property var resetState: PasswordResetController.state
    readonly property bool busy: resetState.kind === PasswordResetKind.Loading || resetState.kind === PasswordResetKind.TokenValidating
    readonly property bool sent: resetState.kind === PasswordResetKind.EmailSent

    showBack: true
    onBack: leave()

    // Back one page; opened from a page that replaced the stack, back means the sign-in page.
    function leave() {
        PasswordResetController.reset();
        if (route.router.canPop())
            route.router.pop();
        else
            route.router.go("/login");
    }

    function handleSubmit() {
        emailField.errorText = Utils.emailError(emailField.text) ?? "";
        if (emailField.errorText.length === 0)
            PasswordResetController.requestResetEmail(emailField.text.trim());
    }

    Connections {
        target: PasswordResetController
        function onStateChanged() {
            if (PasswordResetController.state.kind === PasswordResetKind.Error) {
                page.showError(PasswordResetController.state.message);
                PasswordResetController.clearError();
            }
        }
    }

    AppIcon {
        name: page.sent ? "email" : "lock_outline"
        size: 72
        color: AppTheme.colors.primary
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Item {
        width: 1
        height: 24
    }
    Text {
        width: parent.width
        text: page.sent ? "Check your email" : "Forgot Password?"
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
        text: page.sent ? "We sent a password reset link to:" : "Enter your email address and we'll send you a secure link to reset your password."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 15
        color: AppTheme.colors.textOnSurfaceVariant
    }
    Item {
        width: 1
        height: page.sent ? 8 : 0
    }
    Text {
        objectName: "sentToAddress"
        visible: page.sent
        width: parent.width
        text: page.resetState.email
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 16
        font.weight: Font.Bold
        color: AppTheme.colors.textOnSurface
    }
    Item {
        width: 1
        height: 32
    }

    LiquidGlassPanel {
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

            AppTextField {
                id: emailField
                objectName: "emailField"
                visible: !page.sent
                width: parent.width
                label: "Email Address"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                enabled: !page.busy
                onAccepted: page.handleSubmit()
            }
            BusyButton {
                objectName: "sendResetLinkButton"
                visible: !page.sent
                text: "Send Reset Link"
                busy: page.busy
                onClicked: page.handleSubmit()
            }
            AppTextButton {
                objectName: "backToLoginButton"
                visible: !page.sent
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Back to Login"
                enabled: !page.busy
                onClicked: page.leave()
            }
            BusyButton {
                objectName: "returnToLoginButton"
                visible: page.sent
                text: "Return to Login"
                onClicked: page.leave()
            }
            AppTextButton {
                objectName: "tryAgainButton"
                visible: page.sent
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Didn't receive it? Try again"
                onClicked: PasswordResetController.reset()
            }
        }
    }
}
