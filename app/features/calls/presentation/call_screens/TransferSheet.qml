import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.CallScreens
import Olvex.Shared

// Hands the current call to another number: at once (blind) or after a consultation call.
AppSheet {
    id: sheet

    property bool compact: false

    objectName: "transferSheet"

    CallSheetModel {
        id: model
        onFinished: close => {
            if (close)
                sheet.close();
        }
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
            title: "Transfer Call"
            closable: !model.busy
            onCloseClicked: sheet.close()
        }
        AppTextField {
            id: destination
            objectName: "transferDestination"
            clearable: true
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: sheet.compact ? 8 : 16
            label: "Destination"
            hint: "Enter extension or phone number"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            enabled: !model.busy
            errorText: model.errorText
            focus: true
            onTextEdited: model.errorText = ""
            onAccepted: model.blindTransfer(text)
        }
        MiniDialpad {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: sheet.compact ? 8 : 16
            enabled: !model.busy
            onDigitPressed: key => {
                destination.text += key;
                model.errorText = "";
            }
        }
        BusyIndicator {
            objectName: "transferBusy"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            visible: model.busy
            running: visible
        }
        AppButton {
            objectName: "blindTransferButton"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: sheet.compact ? 12 : 20
            visible: !model.busy
            text: "Blind Transfer"
            fillColor: AppTheme.colors.blindTransfer
            onClicked: model.blindTransfer(destination.text)
        }
        AppOutlinedButton {
            objectName: "attendedTransferButton"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 12
            visible: !model.busy
            text: "Consult First (Attended)"
            onClicked: model.attendedTransfer(destination.text)
        }
        SheetNote {
            Layout.fillWidth: true
            Layout.margins: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            text: "Blind Transfer: Call is immediately transferred.\nAttended: Speak with recipient before transferring."
        }
    }
}
