import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// A flat surface card with a faint border; its outer margins (16 by 8) are part of it.
Frame {
    id: control

    property real contentPadding: 16

    leftInset: AppTheme.card.marginHorizontal
    rightInset: AppTheme.card.marginHorizontal
    topInset: AppTheme.card.marginVertical
    bottomInset: AppTheme.card.marginVertical
    leftPadding: leftInset + contentPadding
    rightPadding: rightInset + contentPadding
    topPadding: topInset + contentPadding
    bottomPadding: bottomInset + contentPadding

    background: Rectangle {
        radius: AppTheme.card.radius
        color: AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.withAlpha(AppTheme.colors.outlineVariant, AppTheme.card.borderOpacity)
    }
}
