import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Phone
import Olvex.Shared

// Paste, call and backspace under a dial pad. The call button is a round one (`wide`
// false) or a wide one with an optional label; it is enabled only while calls can be placed.
RowLayout {
    id: actions

    property NumberEntry entry
    property bool canCall
    property bool wide: false
    property int callHeight: 80
    property string callLabel
    property color callColor: AppTheme.colors.callStart
    signal callRequested

    spacing: 16

    ToolButton {
        objectName: "pasteButton"
        Layout.alignment: Qt.AlignVCenter
        contentItem: AppIcon {
            name: "content_paste"
            size: 24
        }
        onClicked: actions.entry.pasteFromClipboard()
        ToolTip.visible: hovered
        ToolTip.text: "Paste"
    }

    Button {
        id: call
        objectName: "callButton"
        Layout.alignment: Qt.AlignVCenter
        Layout.fillWidth: actions.wide
        Layout.preferredWidth: actions.wide ? -1 : actions.callHeight
        Layout.preferredHeight: actions.callHeight
        enabled: actions.canCall
        onClicked: actions.callRequested()
        contentItem: Row {
            spacing: 8
            anchors.centerIn: parent
            AppIcon {
                name: "call"
                color: "white"
                size: actions.wide ? 24 : 32
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                visible: actions.callLabel !== ""
                text: actions.callLabel
                color: "white"
                font.pixelSize: 18
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        background: Rectangle {
            radius: actions.wide ? 16 : height / 2
            color: call.enabled ? (call.down ? Qt.darker(actions.callColor, 1.15) : actions.callColor) : AppTheme.colors.callStartDisabled
        }
    }

    ToolButton {
        objectName: "backspaceButton"
        Layout.alignment: Qt.AlignVCenter
        contentItem: AppIcon {
            name: "backspace"
            size: 24
        }
        onClicked: actions.entry.backspace()
        onPressAndHold: actions.entry.clear()
        ToolTip.visible: hovered
        ToolTip.text: "Backspace"
    }
}
