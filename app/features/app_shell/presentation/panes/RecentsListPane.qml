import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.AppShell

// The recents section's list: the outbound line's calls with a text search.
ListPane {
    id: pane
    property var selectedId

    RecentsPaneModel {
        id: recents
        selectedId: pane.selectedId
    }
    Component.onCompleted: Qt.callLater(recents.start)

    model: recents
    view: recents.view
    errorText: recents.errorText
    onRetry: recents.retry()

    header: PaneHeader {
        title: "Recents"
        subtitle: recents.subtitle
        PaneSearchField {
            Layout.fillWidth: true
            hint: "Search calls..."
            onEdited: text => recents.query = text
        }
    }

    delegate: PaneRow {
        objectName: "callRow_" + model.callId
        readonly property bool missed: model.kind === "missed"
        title: model.name
        subtitle: model.timeAgo
        selected: model.selected
        iconName: model.kindIcon
        iconColor: model.kindColor
        titleWeight: missed ? Font.ExtraBold : Font.DemiBold
        titleColor: missed ? AppTheme.colors.missedCall : AppTheme.colors.textOnSurface
        onClicked: recents.open(index)
        trailing: Column {
            Label {
                anchors.right: parent.right
                text: model.duration
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: AppTheme.colors.textFaint
            }
            AppIcon {
                anchors.right: parent.right
                visible: model.hasRecording
                name: "mic"
                size: 14
                color: AppTheme.colors.textFaint
            }
        }
    }
}
