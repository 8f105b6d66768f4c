import QtQuick
import Olvex.Shared

// An icon of the bundled icon font, by ligature name ("cloud_off", "refresh", ...).
Text {
    property string name
    property real size: 24

    text: name
    font.family: AppTheme.iconFontFamily
    font.pixelSize: size
    textFormat: Text.PlainText
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: AppTheme.colors.textOnSurfaceVariant
}
