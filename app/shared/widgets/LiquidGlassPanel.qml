import QtQuick
import Olvex.Shared

// The frosted translucent card. `source` is the item that lies behind the panel (usually the
// page background): the part of it under the panel is blurred with strength `blur`, then the
// tinted fill goes on top. Without a source, or on the software renderer (no shader effects),
// the panel is the tinted fill alone.
Item {
    id: panel

    default property alias content: contentArea.data
    property real padding: 16
    property real borderRadius: 24
    property real blur: 14
    // Opacity of the fill in the light theme (the dark fill is always white at 10 %).
    property real fillOpacity: 0.9
    property Item source: null

    readonly property bool blurs: source !== null && blur > 0 && GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: contentArea.childrenRect.width + 2 * padding
    implicitHeight: contentArea.childrenRect.height + 2 * padding

    // The effects module is loaded only where it can draw: on the software renderer it would
    // cost start-up time and memory for nothing.
    Loader {
        objectName: "glassBlur"
        anchors.fill: parent
        active: panel.blurs
        Component.onCompleted: setSource("LiquidGlassBlur.qml", {
                "panel": panel
            })
    }

    Rectangle {
        objectName: "glassFill"
        anchors.fill: parent
        radius: panel.borderRadius
        color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0xEE / 255, 0xF3 / 255, 0xFB / 255, panel.fillOpacity)
        border.width: 1
        border.color: "transparent"
    }

    Item {
        id: contentArea
        anchors.fill: parent
        anchors.margins: panel.padding
    }
}
