import QtQuick
import QtQuick.Controls
import Olvex.Shared

// What a tab shows instead of its list: the first load, an error with "Retry", or an empty state.
Item {
    id: view
    property bool loading
    property string errorText
    property bool empty
    property string icon
    property string title
    property string subtitle
    signal retry
    visible: loading || errorText.length > 0 || empty

    BusyIndicator {
        objectName: "loadingList"
        anchors.centerIn: parent
        visible: view.loading
        running: visible
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        visible: !view.loading

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: view.errorText.length > 0 ? "error_outline" : view.icon
            size: 64
            color: view.errorText.length > 0 ? AppTheme.colors.error : AppTheme.colors.outline
        }
        Text {
            objectName: view.errorText.length > 0 ? "errorStateText" : "emptyStateTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.errorText.length > 0 ? view.errorText : view.title
            textFormat: Text.PlainText
            font.pixelSize: view.errorText.length > 0 ? 14 : 18
            font.weight: view.errorText.length > 0 ? Font.Normal : Font.DemiBold
            color: AppTheme.colors.textOnSurface
        }
        Text {
            objectName: "emptyStateSubtitle"
            visible: view.errorText.length === 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.subtitle
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: AppTheme.colors.textOnSurfaceVariant
        }
        AppButton {
            objectName: "retryButton"
            visible: view.errorText.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            onClicked: view.retry()
        }
    }
}
