import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// The raised (filled) button: primary fill, white label, flat.
Button {
    id: control
    property color fillColor: AppTheme.colors.primary

    leftPadding: AppTheme.button.paddingHorizontal
    rightPadding: AppTheme.button.paddingHorizontal
    topPadding: AppTheme.button.paddingVertical
    bottomPadding: AppTheme.button.paddingVertical
    topInset: 0
    bottomInset: 0
    font.pixelSize: AppTheme.button.labelSize
    font.weight: AppTheme.button.labelWeight
    font.capitalization: Font.MixedCase
    Material.elevation: 0

    contentItem: Text {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        color: control.enabled ? AppTheme.colors.textOnPrimary : AppTheme.withAlpha(AppTheme.colors.textOnSurface, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 48
        radius: AppTheme.button.radius
        color: !control.enabled ? AppTheme.withAlpha(AppTheme.colors.textOnSurface, 0.12) : control.down ? Qt.darker(control.fillColor, 1.15) : control.hovered ? Qt.darker(control.fillColor, 1.07) : control.fillColor
    }
}
