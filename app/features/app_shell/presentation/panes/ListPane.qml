import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.AppShell

// The frame every list pane shares: its header, then by `view` a progress indicator, the
// error with Retry, the empty state or the list.
Item {
    id: pane
    property alias header: headerSlot.data
    property alias model: list.model
    property alias delegate: list.delegate
    property string view: "list"
    property string errorText
    property string emptyIcon
    property string emptyTitle
    property string emptyMessage
    signal retry()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        anchors.bottomMargin: 0
        spacing: 12

        ColumnLayout {
            id: headerSlot
            Layout.fillWidth: true
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            AppSpinner { anchors.centerIn: parent; visible: pane.view === "loading" }
            PaneError {
                anchors.centerIn: parent
                width: parent.width
                visible: pane.view === "error"
                text: pane.errorText
                onRetry: pane.retry()
            }
            DesktopEmptyState {
                anchors.fill: parent
                visible: pane.view === "empty"
                namePrefix: "listEmpty"
                icon: pane.emptyIcon
                title: pane.emptyTitle
                message: pane.emptyMessage
            }
            ListView {
                id: list
                objectName: "paneList"
                anchors.fill: parent
                visible: pane.view === "list"
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
            }
        }
    }
}
