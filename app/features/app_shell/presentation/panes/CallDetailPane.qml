import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.AppShell

// One loaded call: its name, number, time and duration.
Item {
    id: pane
    property int callId

    CallCardModel {
        id: call
        callId: pane.callId
    }

    DesktopEmptyState {
        anchors.fill: parent
        visible: !call.found
        icon: "error_outline"
        title: "Call not found"
        message: ""
    }

    DetailColumn {
        anchors.fill: parent
        visible: call.found
        Label {
            objectName: "callName"
            Layout.fillWidth: true
            text: call.name
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 26
            font.weight: Font.ExtraBold
            color: AppTheme.colors.textOnSurface
        }
        InfoCard {
            Layout.fillWidth: true
            InfoRow {
                label: "Number"
                value: call.number
            }
            InfoRow {
                label: "Time"
                value: call.time
            }
            InfoRow {
                label: "Duration"
                value: call.duration
            }
        }
    }
}
