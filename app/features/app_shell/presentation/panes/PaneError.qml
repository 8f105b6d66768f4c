import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// A failed load in place of a list or a detail, with Retry.
ColumnLayout {
    id: failure
    property string text
    signal retry

    spacing: 8
    Label {
        objectName: "paneErrorText"
        Layout.fillWidth: true
        text: failure.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.colors.error
    }
    AppTextButton {
        objectName: "paneRetry"
        Layout.alignment: Qt.AlignHCenter
        text: "Retry"
        onClicked: failure.retry()
    }
}
