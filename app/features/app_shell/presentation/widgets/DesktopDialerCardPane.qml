import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.AppShell
import Olvex.Calls
import Olvex.Phone
import Olvex.Shared

// The phone section's detail: a centred dial card with the caller-ID bar, the number, the
// dial pad, paste, call and backspace, and the telephone's status while it is not registered.
// A new pick from the history (a new seed) replaces the number.
Flickable {
    id: pane

    property string seed
    property int seedSequence

    function showMessageBar(text) { messageBar.show(text) }

    contentHeight: Math.max(card.implicitHeight + 48, height)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    DialCardLayout {
        id: sizes
        contentWidth: column.width
    }
    NumberEntry { id: entry }
    TelephoneDialer { id: dialer }
    MessageBar { id: messageBar }

    onSeedSequenceChanged: entry.applySeed(seed, seedSequence)
    Component.onCompleted: entry.applySeed(seed, seedSequence)

    Rectangle {
        id: card
        objectName: "dialerCard"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(24, (pane.height - implicitHeight) / 2)
        width: Math.min(pane.width - 48, 480)
        implicitHeight: column.implicitHeight + 32
        radius: 24
        color: AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.outlineVariant

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            CallerIdSelector {
                Layout.fillWidth: true
                sipStatus: dialer.status
            }
            NumberField {
                objectName: "dialerNumber"
                Layout.fillWidth: true
                entry: entry
                pixelSize: sizes.numberPixelSize
                font.weight: Font.ExtraBold
                font.letterSpacing: 2
                placeholderText: "Dial number"
            }
            DialpadWidget {
                Layout.fillWidth: true
                compact: sizes.compact
                ultraCompact: sizes.ultraCompact
                onDigitPressed: (key) => entry.pressKey(key)
            }
            DialActions {
                Layout.alignment: Qt.AlignHCenter
                entry: entry
                canCall: dialer.canCall
                onCallRequested: dialer.call(entry.text, pane)
            }
            SipStatusBanner {
                objectName: "dialerStatusBanner"
                Layout.fillWidth: true
                visible: shown
                status: dialer.status
                errorMessage: dialer.errorMessage
                onRefreshRequested: dialer.reconnect()
            }
        }
    }
}
