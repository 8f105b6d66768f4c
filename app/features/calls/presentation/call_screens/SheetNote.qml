import QtQuick
import Olvex.CallScreens
import Olvex.Shared

// The muted two-line note at the foot of a call sheet.
Text {
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font.pixelSize: 12
    color: AppTheme.colors.textOnSurfaceVariant
}
