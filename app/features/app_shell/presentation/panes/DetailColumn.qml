import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// The scrolling column of a detail pane.
Flickable {
    id: detail
    default property alias content: column.data

    // A narrow pane (the minimum window) keeps its width for the content.
    readonly property real margin: width < 480 ? 16 : 32

    contentHeight: column.implicitHeight + 2 * margin
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
    }

    ColumnLayout {
        id: column
        x: detail.margin
        y: detail.margin
        width: Math.min(detail.width - 2 * detail.margin, 720)
        spacing: 20
    }
}
