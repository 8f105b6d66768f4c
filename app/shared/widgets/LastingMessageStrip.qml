import QtQuick
import Olvex.Shared

// The LastingMessage inside a page's own layout, for a page whose controls the floating bar
// would cover; while the page lives the floating bar leaves the message to it.
Rectangle {
    objectName: "lastingMessageStrip"
    visible: LastingMessage.shown
    radius: AppTheme.messageBar.radius
    color: LastingMessage.tone === LastingMessage.Success ? AppTheme.messageBar.success : AppTheme.messageBar.info
    implicitHeight: stripText.implicitHeight + 20

    Component.onCompleted: LastingMessage.hostInPage(true)
    Component.onDestruction: LastingMessage.hostInPage(false)

    Text {
        id: stripText
        objectName: "lastingMessageText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        text: LastingMessage.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: 14
        color: AppTheme.colors.textOnMessageBar
    }
}
