import QtQuick
import QtQuick.Controls
import Olvex.Shared

// Shows the LastingMessage: green for a success, blue for news, above the bottom edge of the
// window, whichever page is on screen, unless that page shows it in its own layout.
MessageBar {
    objectName: "lastingMessageBar"
    text: LastingMessage.text
    visible: LastingMessage.shown && !LastingMessage.inPage
    background: Rectangle {
        radius: AppTheme.messageBar.radius
        color: LastingMessage.tone === LastingMessage.Success ? AppTheme.messageBar.success : AppTheme.messageBar.info
    }
}
