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
    // Tall enough for the spacious margins.
    readonly property bool roomy: !compact && height >= 560

    objectName: "incomingCallScreen"

    IncomingCallViewModel {
        id: vm
    }

    background: Rectangle {
        color: vm.ringing ? AppTheme.colors.callRingingBackground : AppTheme.colors.background
    }

    BusyIndicator {
        objectName: "leavingSpinner"
        anchors.centerIn: parent
        visible: !vm.ringing
    }

    // Decline and Answer keep their size at the bottom; the caller takes the room above them,
    // and when that is short the avatar goes first, then the subtitle.
    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: screen.roomy ? 80 : 16
        anchors.bottomMargin: screen.roomy ? 64 : 16
        visible: vm.ringing
        spacing: screen.roomy ? 48 : 12

        Item {
            id: callerArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The whole block with avatar and subtitle: the buttons follow it on a tall window.
            implicitHeight: heading.implicitHeight + avatar.height + title.implicitHeight + subtitle.implicitHeight + 2 * caller.spacing + callerLines.spacing
            Layout.maximumHeight: implicitHeight
            clip: true

            Column {
                id: caller
                width: parent.width
                spacing: screen.compact ? 12 : 24
                Text {
                    id: heading
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Incoming Call"
                    textFormat: Text.PlainText
                    font.pixelSize: screen.compact ? 14 : 18
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                CallerAvatar {
                    id: avatar
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: callerArea.height >= heading.implicitHeight + height + callerLines.implicitHeight + 2 * parent.spacing
                    width: 2 * (screen.compact ? 32 : 64)
                    height: width
                    initials: vm.initials
                    textSize: screen.compact ? 22 : 40
                }
                Column {
                    id: callerLines
                    width: parent.width
                    spacing: screen.compact ? 4 : 8
                    Text {
                        id: title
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
                    Text {
                        id: subtitle
                        objectName: "incomingSubtitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        visible: text.length > 0 && callerArea.height >= heading.implicitHeight + title.implicitHeight + implicitHeight + parent.spacing + (screen.compact ? 12 : 24)
                        text: vm.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: screen.compact ? 14 : 18
                        color: Qt.rgba(1, 1, 1, 0.8)
                    }
                }
            }
        }

        LastingMessageStrip {
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: Math.min(parent.width - 48, 360)
            Layout.alignment: Qt.AlignHCenter
            RoundButton {
                objectName: "declineButton"
                label: "Decline"
                icon: "call_end"
                discColor: AppTheme.colors.callEnd
                diameter: screen.compact ? 52 : 72
                iconSize: screen.compact ? 24 : 32
                labelSize: screen.compact ? 12 : 14
                labelGap: screen.compact ? 6 : 12
                labelColor: Qt.rgba(1, 1, 1, 0.9)
                onTapped: vm.decline()
            }
            Item {
                Layout.fillWidth: true
            }
            RoundButton {
                objectName: "answerButton"
                label: "Answer"
                icon: "call"
                discColor: AppTheme.colors.callStart
                diameter: screen.compact ? 52 : 72
                iconSize: screen.compact ? 24 : 32
                labelSize: screen.compact ? 12 : 14
                labelGap: screen.compact ? 6 : 12
                labelColor: Qt.rgba(1, 1, 1, 0.9)
                onTapped: vm.answer()
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
