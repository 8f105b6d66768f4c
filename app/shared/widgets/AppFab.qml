import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Olvex.Shared

// The floating action button: primary fill, white icon (a ligature of the icon font).
RoundButton {
    id: control

    property string iconName

    implicitWidth: 56
    implicitHeight: 56
    padding: 16
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    Material.elevation: hovered ? AppTheme.fab.hoverElevation : AppTheme.fab.elevation

    contentItem: AppIcon {
        name: control.iconName
        size: 24
        color: AppTheme.colors.textOnPrimary
    }

    background: Rectangle {
        radius: AppTheme.fab.radius
        color: control.down ? Qt.darker(AppTheme.colors.primary, 1.15) : control.hovered ? Qt.darker(AppTheme.colors.primary, 1.07) : AppTheme.colors.primary
        opacity: control.enabled ? 1 : 0.38
        layer.enabled: control.enabled
        layer.effect: ElevationEffect {
            elevation: control.Material.elevation
        }
    }
}
