import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// The scrolling column of a detail pane.
Flickable {
    id: detail
    default property alias content: column.data

    contentHeight: column.implicitHeight + 64
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 32; y: 32
        width: Math.min(detail.width - 64, 720)
        spacing: 20
    }
}
