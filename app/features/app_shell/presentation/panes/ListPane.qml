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
    signal retry

    ColumnLayout {
        id: headerSlot
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            margins: 16
        }
    }
    // Anchored, not laid out: the list takes whatever the header leaves.
    Item {
        anchors {
            left: parent.left
            right: parent.right
            top: headerSlot.bottom
            bottom: parent.bottom
            leftMargin: 16
            rightMargin: 16
            topMargin: 12
        }
        AppSpinner {
            objectName: "paneLoading"
            anchors.centerIn: parent
            visible: pane.view === "loading"
        }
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
            ScrollBar.vertical: ScrollBar {
            }
        }
    }
}
