import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.AppShell
import Olvex.Calls
import Olvex.Phone
import Olvex.Shared

// The whole window as one dialer while the compact view is on; "Expand" brings the desktop
// frame back.
Rectangle {
    id: compact
    objectName: "compactDialer"

    function showMessageBar(text) {
        messageBar.show(text);
    }

    color: AppTheme.colors.dialerBackground

    NumberEntry {
        id: entry
    }
    TelephoneDialer {
        id: dialer
    }
    MessageBar {
        id: messageBar
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            y: 24
            width: Math.min(parent.width - 48, 420)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: "Quick Dial"
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: AppTheme.colors.textOnSurface
                    Layout.fillWidth: true
                }
                ToolButton {
                    id: expand
                    objectName: "expandButton"
                    contentItem: AppIcon {
                        name: "fullscreen"
                        size: 24
                    }
                    onClicked: CompactView.setCompact(false)
                    ToolTip.visible: hovered
                    ToolTip.text: "Expand"
                }
            }
            NumberField {
                objectName: "compactNumber"
                Layout.fillWidth: true
                entry: entry
                pixelSize: 24
                font.letterSpacing: 1
                placeholderText: "Enter number"
                background: Rectangle {
                    radius: 12
                    color: AppTheme.colors.surfaceContainerHighest
                }
            }
            DialpadWidget {
                Layout.fillWidth: true
                ultraCompact: true
                onDigitPressed: key => entry.pressKey(key)
            }
            DialActions {
                Layout.fillWidth: true
                entry: entry
                canCall: dialer.canCall
                wide: true
                callHeight: 60
                callLabel: "Call"
                onCallRequested: dialer.call(entry.text, compact)
            }
        }
    }
}
