import QtQuick
import QtQuick.Layouts
import Olvex.Shared
import Olvex.MessagingScreens

// The line that messages are sent from (the caller line); the listed inbox stays as it is.
RowLayout {
    id: selector
    visible: !lines.empty
    spacing: 8

    PhoneLineSelectorModel {
        id: lines
    }

    AppIcon {
        name: "sms"
        size: 20
        color: AppTheme.colors.primary
    }
    Text {
        text: "Send from"
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: AppTheme.colors.textOnSurfaceVariant
    }
    LineComboBox {
        objectName: "sendFromSelector"
        lines: lines
        Layout.fillWidth: true
        Layout.preferredHeight: 40
    }
}
