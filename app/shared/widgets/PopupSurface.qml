import QtQuick
import Olvex.Shared

// The background of every popup, menu, combo-box list and dialog: an opaque surface with a
// hairline edge, raised by a shadow of plain translucent rectangles. Layer effects are not
// used: the software renderer and some GL drivers draw nothing for them, which left popups
// without any background.
Item {
    id: surface

    property real radius: AppTheme.menu.radius
    property color color: AppTheme.colors.surface
    // How far the shadow reaches, in pixels (0: flat).
    property int elevation: AppTheme.menu.elevation

    implicitWidth: 200
    implicitHeight: 48

    Repeater {
        model: surface.elevation > 0 ? 3 : 0
        Rectangle {
            required property int index
            readonly property real spread: surface.elevation * (index + 1) / 3
            x: -spread / 2
            y: -spread / 4
            width: surface.width + spread
            height: surface.height + spread
            radius: surface.radius + spread / 2
            color: AppTheme.popup.shadow
        }
    }
    Rectangle {
        objectName: "popupSurface"
        anchors.fill: parent
        radius: surface.radius
        color: surface.color
        border.width: 1
        border.color: AppTheme.colors.outlineVariant
    }
}
