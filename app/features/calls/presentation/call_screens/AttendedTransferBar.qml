import QtQuick
import Olvex.CallScreens
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// The second call (a waiting or a consultation call), so that it is never invisible: who and
// its state, "Answer" and "Decline" while it rings inbound, its hang-up, or why it just failed.
Rectangle {
    id: bar

    required property ActiveCallViewModel model
    property bool compact: false

    objectName: "secondCallBar"
    radius: 12
    color: Qt.rgba(0, 0, 0, 0.28)
    implicitHeight: row.implicitHeight + (compact ? 8 : 16)

    RowLayout {
        id: row
        anchors {
            fill: parent
            leftMargin: 12
            rightMargin: 8
        }
        spacing: 8
        AppIcon {
            name: "phone_in_talk"
            size: bar.compact ? 16 : 20
            color: "white"
        }
        Column {
            Layout.fillWidth: true
            Text {
                objectName: "secondCallTitle"
                width: parent.width
                text: bar.model.secondTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: bar.compact ? 12 : 14
                font.weight: Font.DemiBold
                color: "white"
            }
            Text {
                objectName: "secondCallStatus"
                width: parent.width
                text: bar.model.secondStatus
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: bar.compact ? 10 : 12
                color: Qt.rgba(1, 1, 1, 0.8)
            }
        }
        AppButton {
            objectName: "secondCallAnswer"
            // On a short window the bar stays slim, so that the first call's time keeps its room.
            Layout.preferredHeight: bar.compact ? 32 : implicitHeight
            leftPadding: bar.compact ? 12 : AppTheme.button.paddingHorizontal
            rightPadding: leftPadding
            font.pixelSize: bar.compact ? 13 : AppTheme.button.labelSize
            visible: bar.model.secondAnswerable
            text: "Answer"
            onClicked: bar.model.answerSecond()
        }
        RoundButton {
            objectName: "secondCallHangup"
            visible: bar.model.secondEndable
            label: bar.model.secondEndLabel
            labelSize: bar.compact ? 10 : 11
            labelGap: 2
            icon: "call_end"
            diameter: bar.compact ? 28 : 36
            iconSize: bar.compact ? 16 : 20
            discColor: AppTheme.colors.callEnd
            onTapped: bar.model.hangupSecond()
        }
    }
}
