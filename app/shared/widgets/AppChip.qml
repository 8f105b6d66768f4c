import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// A choice chip: pill-shaped, no border; selected ones take the primary container.
AbstractButton {
    id: control

    checkable: true
    leftPadding: AppTheme.chip.paddingHorizontal
    rightPadding: AppTheme.chip.paddingHorizontal
    topPadding: AppTheme.chip.paddingVertical
    bottomPadding: AppTheme.chip.paddingVertical
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: AppTheme.chip.labelSize
    font.weight: control.checked ? AppTheme.chip.selectedLabelWeight : AppTheme.chip.labelWeight

    contentItem: Text {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        color: control.checked && !AppTheme.isDark ? AppTheme.colors.primary : AppTheme.colors.textOnSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: AppTheme.chip.radius
        color: control.checked ? AppTheme.colors.primaryContainer : AppTheme.colors.surfaceContainerHighest
        opacity: control.enabled ? 1 : 0.38

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.withAlpha(AppTheme.colors.textOnSurface, control.down ? 0.1 : control.hovered ? 0.05 : 0)
        }
    }
}
