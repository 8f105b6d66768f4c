import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// The head of a list pane: title, optional subtitle, an optional action at the right and
// an optional element below (selectors, the search field).
ColumnLayout {
    id: header
    property string title
    property string subtitle
    property alias action: actionSlot.data
    default property alias below: belowSlot.data

    Layout.fillWidth: true
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "paneTitle"
                Layout.fillWidth: true
                text: header.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.5
                color: AppTheme.colors.textOnSurface
            }
            Label {
                objectName: "paneSubtitle"
                visible: header.subtitle.length > 0
                Layout.fillWidth: true
                text: header.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: AppTheme.colors.textOnSurfaceVariant
            }
        }
        Item {
            id: actionSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
    ColumnLayout {
        id: belowSlot
        Layout.fillWidth: true
        spacing: 8
    }
}
