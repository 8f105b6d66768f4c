import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvex.Shared

// The transient message bar (snack bar), floating above the bottom edge of the window.
// `show(text)` replaces any message on screen and hides it after four seconds; `showError`
// does the same on red.
Popup {
    id: bar

    property string text
    property bool error: false

    function show(message) {
        present(message, false);
    }
    function showError(message) {
        present(message, true);
    }
    function present(message, isError) {
        text = message;
        error = isError;
        open();
        hideTimer.restart();
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height - AppTheme.messageBar.margin : 0
    width: parent ? Math.min(parent.width - 2 * AppTheme.messageBar.margin, 560) : 0
    padding: 14
    leftPadding: 16
    rightPadding: 16
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose

    contentItem: Text {
        objectName: "messageBarText"
        text: bar.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: AppTheme.colors.textOnMessageBar
    }

    background: Rectangle {
        objectName: "messageBarBackground"
        radius: AppTheme.messageBar.radius
        color: bar.error ? AppTheme.colors.error : AppTheme.colors.snackBar
    }

    Timer {
        id: hideTimer
        interval: AppTheme.messageBar.duration
        onTriggered: bar.close()
    }
}
