import QtQuick
import Qt5Compat.GraphicalEffects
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

    Item {
        id: blurred
        anchors.fill: parent
        visible: panel.blurs
        layer.enabled: panel.blurs
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: blurred.width
                height: blurred.height
                radius: panel.borderRadius
            }
        }

        ShaderEffectSource {
            id: behind
            anchors.fill: parent
            visible: false
            sourceItem: panel.blurs ? panel.source : null
            // Follows the panel over its source; re-read when either moves or resizes.
            sourceRect: {
                if (!panel.blurs)
                    return Qt.rect(0, 0, 0, 0)
                void (panel.x + panel.y + panel.width + panel.height + panel.source.width + panel.source.height)
                const p = panel.mapToItem(panel.source, 0, 0)
                return Qt.rect(p.x, p.y, panel.width, panel.height)
            }
        }
        // FastBlur's radius reaches about 2.5 sigma of a Gaussian of that sigma.
        FastBlur {
            anchors.fill: parent
            source: behind
            radius: Math.min(64, panel.blur * 2.5)
        }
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
