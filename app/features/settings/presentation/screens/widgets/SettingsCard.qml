import QtQuick
import Olvex.Shared

// A translucent card of settings rows, divided by thin lines.
LiquidGlassPanel {
    id: card
    default property alias rows: column.data
    property real fillOpacity: 0.9

    width: parent ? parent.width : implicitWidth
    padding: 0
    borderRadius: 22
    blur: 14
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: card.width
    }
}
