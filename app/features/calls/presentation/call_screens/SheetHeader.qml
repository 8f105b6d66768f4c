import QtQuick
import Olvex.CallScreens
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// A call sheet's title row with its close button.
RowLayout {
    id: header

    property string title
    property string icon
    property bool closable: true
    signal closeClicked

    spacing: 8

    AppIcon {
        visible: header.icon.length > 0
        name: header.icon
        color: AppTheme.colors.primary
    }
    Text {
        Layout.fillWidth: true
        text: header.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 22
        font.weight: Font.Bold
        color: AppTheme.colors.textOnSurface
    }
    ToolButton {
        objectName: "sheetClose"
        enabled: header.closable
        contentItem: AppIcon {
            name: "close"
            opacity: parent.enabled ? 1 : 0.4
        }
        onClicked: header.closeClicked()
    }
}
