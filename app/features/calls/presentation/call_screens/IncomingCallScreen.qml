import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.CallScreens
import Olvex.Shared

// The ringing screen at "/incoming-call": who is calling, Decline and Answer. It leaves by
// itself for "/call" once the call is being answered, and for "/phone" once there is none.
Page {
    id: screen

    property var route
    readonly property bool compact: CompactView.compact

    objectName: "incomingCallScreen"

    IncomingCallViewModel { id: vm }

    background: Rectangle { color: vm.ringing ? "#1E3A8A" : AppTheme.colors.background }

    BusyIndicator {
        objectName: "leavingSpinner"
        anchors.centerIn: parent
        visible: !vm.ringing
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: vm.ringing
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: screen.compact || contentHeight > height
        clip: true

        Column {
            id: column
            width: flick.width
            topPadding: screen.compact ? 16 : 80
            bottomPadding: screen.compact ? 24 : 64

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Incoming Call"
                textFormat: Text.PlainText
                font.pixelSize: screen.compact ? 14 : 18
                color: Qt.rgba(1, 1, 1, 0.8)
            }
            Item { width: 1; height: screen.compact ? 12 : 32 }
            CallerAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 2 * (screen.compact ? 32 : 64)
                height: width
                initials: vm.initials
                textSize: screen.compact ? 22 : 40
            }
            Item { width: 1; height: screen.compact ? 12 : 24 }
            Text {
                objectName: "incomingTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: vm.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: screen.compact ? 18 : 28
                font.weight: Font.DemiBold
                color: "white"
            }
            Item { width: 1; height: screen.compact ? 4 : 8; visible: vm.subtitle.length > 0 }
            Text {
                objectName: "incomingSubtitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: text.length > 0
                text: vm.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: screen.compact ? 14 : 18
                color: Qt.rgba(1, 1, 1, 0.8)
            }
            Item { width: 1; height: screen.compact ? 16 : 48 }
            RowLayout {
                width: Math.min(parent.width - 48, 360)
                anchors.horizontalCenter: parent.horizontalCenter
                RoundButton {
                    objectName: "declineButton"
                    label: "Decline"
                    icon: "call_end"
                    discColor: "#EF4444"
                    diameter: screen.compact ? 52 : 72
                    iconSize: screen.compact ? 24 : 32
                    labelSize: screen.compact ? 12 : 14
                    labelGap: screen.compact ? 6 : 12
                    labelColor: Qt.rgba(1, 1, 1, 0.9)
                    onTapped: vm.decline()
                }
                Item { Layout.fillWidth: true }
                RoundButton {
                    objectName: "answerButton"
                    label: "Answer"
                    icon: "call"
                    discColor: "#10B981"
                    diameter: screen.compact ? 52 : 72
                    iconSize: screen.compact ? 24 : 32
                    labelSize: screen.compact ? 12 : 14
                    labelGap: screen.compact ? 6 : 12
                    labelColor: Qt.rgba(1, 1, 1, 0.9)
                    onTapped: vm.answer()
                }
            }
        }
    }
}
