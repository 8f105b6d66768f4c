import QtQuick
import Olvex.Shared
import Olvex.MessagingScreens

// The line whose conversations are listed; choosing one makes it the caller line too.
Item {
    implicitWidth: 220
    implicitHeight: 40

    PhoneLineSelectorModel {
        id: lines
        inbox: true
    }

    Text {
        objectName: "inboxNoLines"
        anchors.verticalCenter: parent.verticalCenter
        visible: lines.empty
        text: "No SMS-enabled numbers"
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: AppTheme.colors.textOnSurfaceVariant
    }
    LineComboBox {
        objectName: "inboxLineSelector"
        anchors.fill: parent
        visible: !lines.empty
        lines: lines
    }
}
