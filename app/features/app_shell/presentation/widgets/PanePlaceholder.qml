import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// Holds a pane's place in the workspace until that pane is built.
Item {
    property string title
    property string message

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        Label {
            text: parent.parent.title
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            font.letterSpacing: -0.5
            color: AppTheme.colors.textOnSurface
        }
        Label {
            Layout.fillWidth: true
            text: parent.parent.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: AppTheme.colors.textOnSurfaceVariant
        }
        Item { Layout.fillHeight: true }
    }
}
