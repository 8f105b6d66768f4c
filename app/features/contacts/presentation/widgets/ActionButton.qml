import QtQuick
import QtQuick.Controls
import Olvex.Shared

// A small round button: the icon in its colour on a faint tint of it.
AbstractButton {
    id: control
    property string iconName
    property color tint
    implicitWidth: 36
    implicitHeight: 36
    background: Rectangle {
        radius: width / 2
        color: AppTheme.withAlpha(control.tint, control.down ? 0.25 : 0.12)
    }
    contentItem: AppIcon {
        name: control.iconName
        size: 20
        color: control.tint
    }
}
