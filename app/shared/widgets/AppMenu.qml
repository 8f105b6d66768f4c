import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Olvex.Shared

// A pop-up menu on the surface colour, rounded, raised to elevation 8.
Menu {
    id: control

    Material.elevation: AppTheme.menu.elevation

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: control.Material.menuItemHeight
        radius: AppTheme.menu.radius
        color: AppTheme.colors.surface
        layer.enabled: control.Material.elevation > 0
        layer.effect: ElevationEffect {
            elevation: control.Material.elevation
        }
    }
}
