import QtQuick
import Olvex.Shared

// The caption above a group of settings.
Text {
    textFormat: Text.PlainText
    font.pixelSize: 13
    font.weight: Font.DemiBold
    font.letterSpacing: 0.3
    color: AppTheme.colors.textOnSurfaceVariant
    leftPadding: 4
    topPadding: 12
    bottomPadding: 2
}
