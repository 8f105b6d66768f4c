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

    function showMessageBar(text) {
        messageBar.show(text);
    }

    contentHeight: Math.max(card.implicitHeight + 48, height)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    DialCardLayout {
        id: sizes
        contentWidth: column.width
        // The pane's height less the card's margins and padding.
        availableHeight: pane.height - 48 - 32
        // Summed from the parts, not from the column, whose height follows the pad's; the number
        // counts at its largest size, as its own size follows from this.
        otherHeight: callerId.implicitHeight + (banner.visible ? banner.implicitHeight + column.spacing : 0) + largestNumber.height + number.topPadding + number.bottomPadding + actions.implicitHeight + 3 * column.spacing
    }
    FontMetrics {
        id: largestNumber
        font.pixelSize: sizes.largestNumberPixelSize
        font.weight: Font.ExtraBold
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
                id: callerId
                Layout.fillWidth: true
                sipStatus: dialer.status
            }
            // Above the number, so that it is in view whatever the window's height.
            SipStatusBanner {
                id: banner
                objectName: "dialerStatusBanner"
                Layout.fillWidth: true
                visible: shown
                status: dialer.status
                errorMessage: dialer.errorMessage
                onRefreshRequested: dialer.reconnect()
            }
            NumberField {
                id: number
                objectName: "dialerNumber"
                Layout.fillWidth: true
                entry: entry
                pixelSize: sizes.numberPixelSize
                font.weight: Font.ExtraBold
                font.letterSpacing: 2
                placeholderText: "Dial number"
            }
            DialpadWidget {
                id: pad
                Layout.fillWidth: true
                compact: sizes.compact
                ultraCompact: sizes.ultraCompact
                onDigitPressed: key => entry.pressKey(key)
            }
            DialActions {
                id: actions
                Layout.alignment: Qt.AlignHCenter
                entry: entry
                canCall: dialer.canCall
                onCallRequested: dialer.call(entry.text, pane)
            }
        }
    }
}
