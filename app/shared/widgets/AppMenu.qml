import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// A pop-up menu on the opaque popup surface, rounded and raised.
Menu {
    id: control

    background: PopupSurface {
        implicitWidth: 200
        implicitHeight: control.Material.menuItemHeight
    }
}
