import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// The text button: primary label, no fill until hovered or pressed.
Button {
    id: control
    property color textColor: AppTheme.colors.primary

    leftPadding: AppTheme.textButton.paddingHorizontal
    rightPadding: AppTheme.textButton.paddingHorizontal
    topPadding: AppTheme.textButton.paddingVertical
    bottomPadding: AppTheme.textButton.paddingVertical
    topInset: 0
    bottomInset: 0
    font.pixelSize: AppTheme.textButton.labelSize
    font.weight: AppTheme.textButton.labelWeight
    font.capitalization: Font.MixedCase
    flat: true

    contentItem: Text {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        color: control.textColor
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 40
        radius: AppTheme.textButton.radius
        color: AppTheme.withAlpha(control.textColor, control.down ? 0.12 : control.hovered ? 0.08 : 0)
    }
}
