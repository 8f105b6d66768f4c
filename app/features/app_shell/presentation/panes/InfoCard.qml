import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// A bordered card of detail rows, headed in brand blue when it has a title.
Rectangle {
    id: card
    property string title
    default property alias rows: column.data

    implicitHeight: column.implicitHeight + 32
    radius: 20
    color: "transparent"
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    ColumnLayout {
        id: column
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            margins: 16
        }
        spacing: 8
        Label {
            visible: card.title.length > 0
            text: card.title
            textFormat: Text.PlainText
            font.bold: true
            color: AppTheme.colors.brand
        }
    }
}
