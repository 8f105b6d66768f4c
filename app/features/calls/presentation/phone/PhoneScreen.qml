import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Calls
import Olvex.CallHistory
import Olvex.Phone
import Olvex.Shared

// The routed dialler page: the caller-ID bar over the call history and a dialling panel that
// takes keys from the dial pad, the keyboard, the clipboard and history picks.
Page {
    id: page
    objectName: "phoneScreen"

    property var route

    function showMessageBar(text) {
        messageBar.show(text);
    }
    function makeCall() {
        dialer.call(entry.text, page, entry);
    }

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }
    focus: true
    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: event => {
        const outcome = entry.handleKey(event.key, event.text, event.isAutoRepeat);
        event.accepted = outcome !== NumberEntry.Ignored;
        if (outcome === NumberEntry.CallRequested)
            page.makeCall();
    }

    NumberEntry {
        id: entry
    }
    TelephoneDialer {
        id: dialer
    }
    MessageBar {
        id: messageBar
    }
    PhoneScreenModel {
        id: phoneModel
        onKeyboardFocusReleaseRequested: page.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        CallerIdSelector {
            Layout.fillWidth: true
            sipStatus: dialer.status
        }

        // Anchored, not a row layout: a row layout does not make room for an item that turns
        // visible after the first layout, and the dialling panel would cover the history.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            DesktopCallHistoryPanel {
                id: history
                objectName: "phoneHistoryPanel"
                visible: phoneModel.historyFits(page.width)
                width: 300
                anchors {
                    top: parent.top
                    bottom: parent.bottom
                    left: parent.left
                }
                onCallSelected: number => entry.setNumber(number)
            }

            Rectangle {
                anchors {
                    top: parent.top
                    bottom: parent.bottom
                    right: parent.right
                    left: history.visible ? history.right : parent.left
                }
                color: AppTheme.colors.surface

                Flickable {
                    id: panel
                    anchors.fill: parent
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    contentWidth: width
                    // Centred vertically in a tall panel; otherwise only as tall as it needs.
                    contentHeight: height > 500 ? Math.max(height, dialling.implicitHeight) : dialling.implicitHeight

                    ColumnLayout {
                        id: dialling
                        width: Math.min(panel.width - 32, 400)
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: Math.max(0, (panel.contentHeight - implicitHeight) / 2)
                        spacing: 0

                        SipStatusBanner {
                            objectName: "phoneStatusBanner"
                            Layout.fillWidth: true
                            Layout.topMargin: 16
                            visible: shown
                            status: dialer.status
                            errorMessage: dialer.errorMessage
                            onRefreshRequested: dialer.reconnect()
                        }
                        NumberField {
                            objectName: "phoneNumber"
                            Layout.fillWidth: true
                            Layout.topMargin: 16
                            entry: entry
                            activeFocusOnPress: false
                            pixelSize: 32
                            font.weight: Font.Light
                            font.letterSpacing: 2
                            placeholderText: "Enter number"
                        }
                        DialpadWidget {
                            Layout.fillWidth: true
                            Layout.topMargin: 24
                            onDigitPressed: key => entry.pressKey(key)
                        }
                        DialActions {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 24
                            Layout.bottomMargin: 16
                            entry: entry
                            canCall: dialer.canCall
                            callHeight: 72
                            callColor: AppTheme.colors.phoneCallButton
                            onCallRequested: page.makeCall()
                        }
                    }
                }
            }
        }
    }
}
