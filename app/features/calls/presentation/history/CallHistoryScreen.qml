import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Voicemail
import Olvex.CallHistory

// "Recents": the call history with its filters and the voicemail list, each call one tap
// from its detail and one from a call back.
Page {
    id: screen
    property var route
    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    function showMessageBar(text) {
        messageBar.show(text);
    }

    CallHistoryModel {
        id: calls
        onMessage: text => messageBar.show(text)
    }
    Component.onCompleted: Qt.callLater(calls.load)
    MessageBar {
        id: messageBar
    }
    CallDetailSheet {
        id: detailSheet
        onCallBack: number => calls.call(number)
        onContactRequested: detail => calls.openContact(detail, screen)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Text {
                Layout.fillWidth: true
                text: "Recents"
                textFormat: Text.PlainText
                font.pixelSize: 28
                font.weight: Font.Bold
                color: AppTheme.colors.textOnSurface
            }
            AppTextButton {
                objectName: "editButton"
                text: "Edit"
                enabled: calls.canEdit
                opacity: enabled ? 1 : 0.4
                onClicked: messageBar.show("Edit mode coming soon")
            }
        }
        TabBar {
            id: tabs
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            TabButton {
                objectName: "callsTab"
                text: "Calls"
            }
            TabButton {
                objectName: "voicemailTab"
                text: "Voicemail"
            }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            ColumnLayout {
                spacing: 0
                Flickable {
                    Layout.fillWidth: true
                    implicitHeight: chips.implicitHeight + 8
                    contentWidth: chips.implicitWidth + 32
                    clip: true
                    FilterChips {
                        id: chips
                        x: 16
                        model: calls
                    }
                }
                HistoryList {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: calls
                    onOpened: row => detailSheet.show(calls.detail(row))
                    onCallPressed: number => calls.call(number)
                }
            }
            VoicemailListScreen {
                onCallRequested: number => calls.call(number)
            }
        }
    }
}
