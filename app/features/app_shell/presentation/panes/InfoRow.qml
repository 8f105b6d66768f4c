import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// A label over its value, with a copy button when the row can be copied.
RowLayout {
    id: row
    property string label
    property string value
    property bool copyable
    signal copy

    Layout.fillWidth: true
    spacing: 8
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: AppTheme.colors.textOnSurfaceVariant
        }
        Label {
            objectName: "infoValue_" + row.label
            Layout.fillWidth: true
            text: row.value
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: AppTheme.colors.textOnSurface
        }
    }
    ToolButton {
        objectName: "copy_" + row.label
        visible: row.copyable
        ToolTip.visible: hovered
        ToolTip.text: "Copy"
        contentItem: AppIcon {
            name: "content_copy"
            size: 18
        }
        onClicked: row.copy()
    }
}
