import QtQuick
import QtQuick.Controls.Material
import Olvex.Core
import Olvex.Auth
import Olvex.Shared

// Sign-in with e-mail address and password. The page follows the sign-in state: busy while
// it loads, the controller's notice in the message bar; the router takes a signed-in user away.
AuthScaffold {
    id: page
    property var route
    readonly property bool busy: AuthController.busy

    function handleLogin() {
        emailField.errorText = Utils.emailError(emailField.text) ?? "";
        passwordField.errorText = Utils.passwordError(passwordField.text) ?? "";
        if (emailField.errorText.length > 0 || passwordField.errorText.length > 0)
            return;
        AuthController.signIn(emailField.text.trim(), passwordField.text);
    }

    Connections {
        target: AuthController
        function onStateChanged() {
            if (AuthController.notice.length > 0)
                page.showError(AuthController.notice);
            AuthController.clearError();
        }
    }

    Rectangle {
        width: 88
        height: 88
        radius: 24
        color: AppTheme.colors.primary
        anchors.horizontalCenter: parent.horizontalCenter
        AppIcon {
            anchors.centerIn: parent
            name: "phone"
            size: 44
            color: AppTheme.colors.textOnPrimary
        }
    }
    Item {
        width: 1
        height: 24
    }
    Text {
        text: "Olvex"
        textFormat: Text.PlainText
        font.pixelSize: 32
        font.weight: Font.Bold
        color: AppTheme.colors.textOnSurface
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Item {
        width: 1
        height: 4
    }
    Text {
        text: "Business Phone System"
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: AppTheme.colors.textOnSurfaceVariant
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Item {
        width: 1
        height: 40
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

            Text {
                text: "Sign In"
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: AppTheme.colors.textOnSurface
            }
            AppTextField {
                id: emailField
                objectName: "emailField"
                width: parent.width
                label: "Email Address"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                enabled: !page.busy
                onAccepted: passwordField.forceActiveFocus()
            }
            PasswordField {
                id: passwordField
                objectName: "passwordField"
                width: parent.width
                label: "Password"
                enabled: !page.busy
                onAccepted: page.handleLogin()
            }
            Item {
                width: parent.width
                height: forgotButton.height
                AppTextButton {
                    id: forgotButton
                    objectName: "forgotPasswordButton"
                    anchors.right: parent.right
                    text: "Forgot password?"
                    enabled: !page.busy
                    onClicked: page.route.router.push("/forgot-password")
                }
            }
            BusyButton {
                objectName: "signInButton"
                text: "Sign In"
                busy: page.busy
                onClicked: page.handleLogin()
            }
        }
    }
}
