import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvex.Shared

// A modal dialog on the surface colour with rounded corners, centred in the window.
Dialog {
    id: control

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 24
    topPadding: 16

    header: Text {
        visible: control.title.length > 0
        text: control.title
        textFormat: Text.PlainText
        font.pixelSize: AppTheme.dialog.titleSize
        font.weight: AppTheme.dialog.titleWeight
        color: AppTheme.colors.textOnSurface
        padding: 24
        bottomPadding: 0
        elide: Text.ElideRight
    }

    // A plain opaque rectangle: the shadowed surface of menus gave the dialog's header a
    // binding loop on the implicit width.
    background: Rectangle {
        radius: AppTheme.dialog.radius
        color: AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.outlineVariant
    }
    Overlay.modal: PopupScrim {
    }
}
