import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Calls
import Olvex.CallScreens
import Olvex.Shared

// The in-call screen at "/call": who is on the line, status or elapsed time, six controls or the
// in-call keypad, and hang-up. It leaves for "/phone" by itself once there is no call to show.
Page {
    id: screen

    property var route
    readonly property bool compact: CompactView.compact
    // On a short window the controls take their small sizes, and the open keypad takes the
    // caller's and hang-up's room, so that hang-up stays in view.
    readonly property bool tight: compact || height < 640 || (vm.showKeypad && height < 800)

    objectName: "activeCallScreen"

    ActiveCallViewModel {
        id: vm
    }

    background: Rectangle {
        color: vm.view === ActiveCallViewModel.Leaving ? AppTheme.colors.background : vm.view === ActiveCallViewModel.Connecting ? AppTheme.colors.callRingingBackground : vm.background
    }

    Column {
        anchors.centerIn: parent
        visible: vm.view === ActiveCallViewModel.Connecting
        spacing: 24
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            Material.accent: "white"
        }
        Text {
            objectName: "connectingText"
            text: "Connecting..."
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: Font.Medium
            color: "white"
        }
    }

    // The call is over: who it was and why it ended, for a moment before the page leaves.
    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        visible: vm.view === ActiveCallViewModel.Ended
        spacing: 12
        CallerAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            width: screen.compact ? 48 : 96
            height: width
            initials: vm.initials
            textSize: screen.compact ? 18 : 32
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: vm.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: screen.compact ? 16 : 24
            font.weight: Font.DemiBold
            color: "white"
        }
        Text {
            objectName: "callEndReason"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: vm.endReason
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: screen.compact ? 16 : 20
            font.weight: Font.Medium
            color: "white"
        }
    }

    BusyIndicator {
        objectName: "leavingSpinner"
        anchors.centerIn: parent
        visible: vm.view === ActiveCallViewModel.Leaving
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: vm.view === ActiveCallViewModel.Call
        contentHeight: Math.max(height, column.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        interactive: screen.compact || contentHeight > height
        clip: true

        ColumnLayout {
            id: column
            width: flick.width
            height: flick.contentHeight
            spacing: screen.tight ? 6 : 12

            AttendedTransferBar {
                Layout.fillWidth: true
                Layout.margins: screen.tight ? 8 : 16
                Layout.bottomMargin: 0
                visible: vm.hasSecondCall
                model: vm
                compact: screen.tight
            }
            ConferenceParticipantsBar {
                Layout.fillWidth: true
                Layout.margins: screen.tight ? 8 : 16
                Layout.bottomMargin: 0
                visible: vm.inConference
                title: vm.conferenceTitle
                onAddParticipant: screen.openConference()
            }

            // The caller, in the room the controls leave: when it is short the avatar goes first,
            // then the subtitle.
            Item {
                id: callerArea
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: screen.tight ? 8 : 32
                clip: true

                Column {
                    width: parent.width
                    spacing: screen.tight ? 4 : 8
                    CallerAvatar {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: callerArea.height >= height + parent.spacing + callerLines.implicitHeight
                        width: 2 * (screen.tight ? 24 : 48)
                        height: width
                        initials: vm.initials
                        textSize: screen.tight ? 18 : 32
                    }
                    Column {
                        id: callerLines
                        width: parent.width
                        spacing: parent.spacing
                        Text {
                            id: callTitle
                            objectName: "callTitle"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: vm.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: screen.tight ? 16 : 24
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                        Text {
                            id: callSubtitle
                            objectName: "callSubtitle"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            visible: text.length > 0 && callerArea.height >= callTitle.implicitHeight + implicitHeight + callStatus.implicitHeight + 2 * parent.spacing
                            text: vm.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: screen.tight ? 12 : 16
                            color: Qt.rgba(1, 1, 1, 0.8)
                        }
                        Text {
                            id: callStatus
                            objectName: "callStatus"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: vm.statusLine
                            textFormat: Text.PlainText
                            font.pixelSize: screen.tight ? 12 : 16
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                    }
                }
            }

            // News of a transfer stands here, where it covers no control.
            LastingMessageStrip {
                Layout.fillWidth: true
                Layout.maximumWidth: 420
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            Text {
                objectName: "dtmfEcho"
                Layout.fillWidth: true
                visible: vm.showKeypad && vm.dtmfDigits.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: vm.dtmfDigits
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                font.pixelSize: screen.compact ? 18 : 28
                font.weight: Font.Light
                font.letterSpacing: 4
                color: "white"
            }
            // Built when first asked for: most calls never show it, and the page is built while
            // the call's offer waits for the UI thread.
            Loader {
                Layout.fillWidth: true
                Layout.maximumWidth: 420
                Layout.alignment: Qt.AlignHCenter
                active: vm.showKeypad
                visible: active
                sourceComponent: DtmfDialpad {
                    compact: screen.compact || screen.height < 640
                    onDigitPressed: key => vm.pressDtmf(key)
                    onClose: vm.toggleKeypad()
                }
            }

            GridLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 420
                Layout.alignment: Qt.AlignHCenter
                visible: !vm.showKeypad
                columns: 3
                rowSpacing: screen.tight ? 8 : 20
                columnSpacing: 0

                ControlButton {
                    objectName: "muteControl"
                    Layout.fillWidth: true
                    compact: screen.tight
                    label: "Mute"
                    icon: vm.muteIcon
                    highlighted: vm.muted
                    onTapped: vm.toggleMute()
                }
                ControlButton {
                    objectName: "keypadControl"
                    Layout.fillWidth: true
                    compact: screen.tight
                    label: "Keypad"
                    icon: "dialpad"
                    onTapped: vm.toggleKeypad()
                }
                ControlButton {
                    objectName: "speakerControl"
                    Layout.fillWidth: true
                    compact: screen.tight
                    label: "Speaker"
                    icon: vm.speakerIcon
                    highlighted: vm.speakerOn
                    onTapped: vm.toggleSpeaker()
                }
                ControlButton {
                    objectName: "holdControl"
                    Layout.fillWidth: true
                    compact: screen.tight
                    label: vm.holdLabel
                    icon: vm.holdIcon
                    highlighted: vm.onHold
                    onTapped: vm.toggleHold()
                }
                ControlButton {
                    objectName: "transferControl"
                    Layout.fillWidth: true
                    compact: screen.tight
                    label: "Transfer"
                    icon: "phone_forwarded"
                    highlighted: vm.transferring
                    onTapped: screen.openTransfer()
                }
                ControlButton {
                    objectName: "conferenceControl"
                    Layout.fillWidth: true
                    compact: screen.tight
                    label: "Conf"
                    icon: "groups"
                    highlighted: vm.inConference
                    onTapped: screen.openConference()
                }
            }

            RoundButton {
                objectName: "hangupButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: screen.tight ? 8 : 24
                Layout.bottomMargin: screen.tight ? 12 : 40
                diameter: screen.tight ? 52 : 72
                iconSize: screen.tight ? 24 : 32
                icon: "call_end"
                discColor: AppTheme.colors.callEnd
                onTapped: vm.hangup()
            }
        }
    }

    function openTransfer() {
        sheetLoader.open(transferSheet);
    }
    function openConference() {
        sheetLoader.open(conferenceSheet);
    }

    // One sheet at a time, made when opened and dropped when closed; a sheet closes itself
    // when its call is gone.
    Loader {
        id: sheetLoader
        function open(component) {
            sourceComponent = component;
            active = true;
        }
        active: false
        onLoaded: item.open()
        Connections {
            target: sheetLoader.item
            function onClosed() {
                sheetLoader.active = false;
            }
        }
    }
    Component {
        id: transferSheet
        TransferSheet {
            compact: screen.compact
        }
    }
    Component {
        id: conferenceSheet
        ConferenceSheet {
            compact: screen.compact
        }
    }
}
