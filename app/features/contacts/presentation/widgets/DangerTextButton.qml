import QtQuick
import Olvex.Shared

// A text button in the error colour, for destructive actions.
AppTextButton {
    id: control
    contentItem: Text {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        color: AppTheme.colors.error
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
