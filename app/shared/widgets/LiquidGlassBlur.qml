import QtQuick
import Qt5Compat.GraphicalEffects

// The blurred backdrop of a LiquidGlassPanel: the part of the panel's source under it,
// blurred and clipped to the panel's rounded corners.
Item {
    id: blurred

    required property Item panel

    layer.enabled: true
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: blurred.width
            height: blurred.height
            radius: blurred.panel.borderRadius
        }
    }

    ShaderEffectSource {
        id: behind
        anchors.fill: parent
        visible: false
        sourceItem: blurred.panel.source
        // Follows the panel over its source; re-read when either moves or resizes.
        sourceRect: {
            const panel = blurred.panel;
            if (!panel.source)
                return Qt.rect(0, 0, 0, 0);
            void (panel.x + panel.y + panel.width + panel.height + panel.source.width + panel.source.height);
            const p = panel.mapToItem(panel.source, 0, 0);
            return Qt.rect(p.x, p.y, panel.width, panel.height);
        }
    }
    // FastBlur's radius reaches about 2.5 sigma of a Gaussian of that sigma.
    FastBlur {
        anchors.fill: parent
        source: behind
        radius: Math.min(64, blurred.panel.blur * 2.5)
    }
}
