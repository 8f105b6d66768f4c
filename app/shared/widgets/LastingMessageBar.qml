import QtQuick
import QtQuick.Controls
import Olvex.Shared

// Shows the LastingMessage: green for a success, blue for news, above the bottom edge of the
// window, whichever page is on screen.
MessageBar {
    objectName: "lastingMessageBar"
    text: LastingMessage.text
    visible: LastingMessage.shown
    background: Rectangle {
        radius: AppTheme.messageBar.radius
        color: LastingMessage.tone === LastingMessage.Success ? "#15803D" : "#1D4ED8"
    }
}
