import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.CallScreens
import Olvex.Shared

// Joins calls in a conference room (a PBX extension every party dials): send the call there,
// dial it, merge a consultation call into it, or call a further participant.
AppSheet {
    id: sheet

    property bool compact: false

    objectName: "conferenceSheet"

    CallSheetModel {
        id: model
        onFinished: close => {
            if (close)
                sheet.close();
        }
        onParticipantAdded: participant.text = ""
        onCallGoneChanged: if (callGone)
            sheet.close()
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 12
            title: "Conference Call"
            icon: "groups"
            closable: !model.busy
            onCloseClicked: sheet.close()
        }
        Rectangle {
            objectName: "conferenceRoomBox"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 8
            visible: model.conferenceRoom.length > 0
            implicitHeight: roomRow.implicitHeight + 16
            radius: 8
            color: Qt.rgba(0.13, 0.77, 0.37, 0.1)
            border.color: Qt.rgba(0.13, 0.77, 0.37, 0.3)
            RowLayout {
                id: roomRow
                anchors {
                    fill: parent
                    margins: 8
                }
                AppIcon {
                    name: "check_circle"
                    size: 20
                    color: AppTheme.colors.conferenceRoom
                }
                Text {
                    objectName: "conferenceRoomText"
                    Layout.fillWidth: true
                    text: "Conference Room: " + model.conferenceRoom
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.weight: Font.Medium
                    color: AppTheme.colors.conferenceRoom
                }
            }
        }
        AppTextField {
            id: extension
            objectName: "conferenceExtension"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            label: "Conference Extension"
            hint: "e.g., 3000"
            text: model.storedExtension
            inputMethodHints: Qt.ImhDialableCharactersOnly
            enabled: !model.busy
            onTextEdited: model.errorText = ""
        }
        SheetNote {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            horizontalAlignment: Text.AlignLeft
            text: "Enter the conference room extension (e.g. from your PBX)"
        }
        Text {
            objectName: "conferenceError"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            visible: model.errorText.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: model.errorText
            textFormat: Text.PlainText
            color: AppTheme.colors.error
        }
        BusyIndicator {
            objectName: "conferenceBusy"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            visible: model.busy
            running: visible
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 12
            visible: !model.busy
            spacing: 12

            AppButton {
                objectName: "sendToConferenceButton"
                Layout.fillWidth: true
                visible: model.hasActiveCall
                text: "Send Call to Conference"
                onClicked: model.sendToConference(extension.text)
            }
            AppOutlinedButton {
                objectName: "joinConferenceButton"
                Layout.fillWidth: true
                text: "Join Conference"
                onClicked: model.joinConference(extension.text)
            }
            AppOutlinedButton {
                objectName: "mergeCallsButton"
                Layout.fillWidth: true
                visible: model.hasConsultCall
                text: "Merge Consultation Call"
                onClicked: model.mergeCalls()
            }
            AppDivider {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
            }
            Text {
                text: "Add New Participant"
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: AppTheme.colors.textOnSurface
            }
            AppTextField {
                id: participant
                objectName: "participantNumber"
                clearable: true
                Layout.fillWidth: true
                label: "Phone Number"
                hint: "Enter number to call"
                inputMethodHints: Qt.ImhDialableCharactersOnly
                onAccepted: model.addParticipant(text)
            }
            MiniDialpad {
                Layout.fillWidth: true
                onDigitPressed: key => {
                    participant.text += key;
                    model.errorText = "";
                }
            }
            AppButton {
                objectName: "addParticipantButton"
                Layout.fillWidth: true
                enabled: participant.text.length > 0
                text: "Call & Add to Conference"
                onClicked: model.addParticipant(participant.text)
            }
        }
        SheetNote {
            Layout.fillWidth: true
            Layout.margins: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            text: "Transfer calls to a conference room extension.\nAll participants dialing the same extension will be connected."
        }
    }
}
