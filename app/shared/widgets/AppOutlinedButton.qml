import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// The outlined button: primary label and a 1.5 primary border.
Button {
    id: control

    leftPadding: AppTheme.button.paddingHorizontal
    rightPadding: AppTheme.button.paddingHorizontal
    topPadding: AppTheme.button.paddingVertical
    bottomPadding: AppTheme.button.paddingVertical
    topInset: 0
    bottomInset: 0
    font.pixelSize: AppTheme.button.labelSize
    font.weight: AppTheme.button.labelWeight
    font.capitalization: Font.MixedCase
    flat: true

    contentItem: Text {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        color: AppTheme.colors.primary
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 48
        radius: AppTheme.button.radius
        color: AppTheme.withAlpha(AppTheme.colors.primary, control.down ? 0.12 : control.hovered ? 0.08 : 0)
        border.width: AppTheme.button.outlineWidth
        border.color: AppTheme.colors.primary
        opacity: control.enabled ? 1 : 0.38
    }
}
