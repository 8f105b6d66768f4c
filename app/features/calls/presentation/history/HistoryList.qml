import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.CallHistory

// The calls of a history model with its placeholder, error and empty views.
Item {
    id: root
    property CallHistoryModel model
    property bool panel: false
    signal opened(int row)
    signal longPressed(int row)
    signal callPressed(string number)

    Column {
        id: placeholder
        objectName: "historyPlaceholder"
        anchors.fill: parent
        visible: root.model.view === "loading"
        Repeater {
            model: root.panel ? 8 : 10
            RowLayout {
                width: root.width
                height: 64
                spacing: 12
                Rectangle {
                    Layout.leftMargin: 12
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: AppTheme.colors.surfaceContainerHighest
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Rectangle {
                        implicitWidth: 120
                        implicitHeight: 14
                        radius: 4
                        color: AppTheme.colors.surfaceContainerHighest
                    }
                    Rectangle {
                        implicitWidth: 80
                        implicitHeight: 12
                        radius: 4
                        color: AppTheme.colors.surfaceContainerHighest
                    }
                }
            }
        }
        SequentialAnimation on opacity  {
            running: placeholder.visible // also hidden under another page
            loops: Animation.Infinite
            NumberAnimation {
                from: 1
                to: 0.5
                duration: 750
            }
            NumberAnimation {
                from: 0.5
                to: 1
                duration: 750
            }
        }
    }

    ColumnLayout {
        objectName: "historyError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 360)
        visible: root.model.view === "error"
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 48
            color: AppTheme.colors.error
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Failed to load calls"
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: AppTheme.colors.textOnSurface
        }
        Text {
            visible: !root.panel
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.model.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.colors.textOnSurfaceVariant
        }
        AppTextButton {
            objectName: "historyRetry"
            Layout.alignment: Qt.AlignHCenter
            text: "Retry"
            onClicked: root.model.refresh()
        }
    }

    ColumnLayout {
        objectName: "historyEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 360)
        visible: root.model.view === "empty"
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 80
            implicitHeight: 80
            radius: 40
            color: Qt.alpha(AppTheme.colors.primary, 0.1)
            AppIcon {
                anchors.centerIn: parent
                size: 40
                objectName: "historyEmptyIcon"
                name: root.model.emptyIcon
                color: AppTheme.colors.primary
            }
        }
        Text {
            objectName: "historyEmptyTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.model.emptyTitle
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: AppTheme.colors.textOnSurface
        }
        Text {
            visible: text.length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.model.emptyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.colors.textOnSurfaceVariant
        }
        AppTextButton {
            objectName: "historyLoadMore"
            visible: root.model.canLoadMore
            Layout.alignment: Qt.AlignHCenter
            text: "Load more"
            onClicked: root.model.loadMore()
        }
        AppTextButton {
            objectName: "historyEmptyRefresh"
            visible: !root.model.canLoadMore
            Layout.alignment: Qt.AlignHCenter
            text: "Refresh"
            onClicked: root.model.refresh()
        }
    }

    ListView {
        id: list
        objectName: "historyList"
        anchors.fill: parent
        clip: true
        visible: root.model.view === "list"
        model: root.model
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -64)
            root.model.refresh()
        delegate: Loader {
            id: cell
            required property int index
            required property var model
            width: ListView.view.width
            sourceComponent: model.isTrailing ? trailingRow : callRow
            Component {
                id: callRow
                CallRow {
                    objectName: "call_" + cell.model.callId
                    displayName: cell.model.displayName
                    subtitle: cell.model.subtitle
                    timeText: root.panel ? "" : cell.model.timeText
                    kind: cell.model.kind
                    kindIcon: cell.model.kindIcon
                    kindColor: cell.model.kindColor
                    hasContact: cell.model.hasContact
                    showContactBadge: root.panel
                    onClicked: root.opened(cell.index)
                    onLongPressed: root.longPressed(cell.index)
                    onCallPressed: root.callPressed(cell.model.number)
                }
            }
            Component {
                id: trailingRow
                Item {
                    objectName: "historyTrailing"
                    height: 56
                    Component.onCompleted: root.model.trailingShown()
                    AppSpinner {
                        anchors.centerIn: parent
                        size: 24
                        visible: cell.model.trailingState === "progress"
                    }
                    AppTextButton {
                        objectName: "historyMoreRetry"
                        anchors.centerIn: parent
                        visible: cell.model.trailingState === "retry"
                        text: "Retry"
                        onClicked: root.model.loadMore()
                    }
                }
            }
        }
    }
}
