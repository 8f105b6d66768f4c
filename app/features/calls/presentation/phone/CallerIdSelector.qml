import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Phone
import Olvex.Core
import Olvex.Shared

// "My Caller ID:": the user's lines in a drop-down showing the selected outbound line, and
// the telephone's signal bars.
Rectangle {
    id: bar

    property int sipStatus: SipConnectionStatus.Disconnected

    implicitHeight: 52
    color: AppTheme.colors.surface

    CallerIdModel { id: lines }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width; height: 1
        color: AppTheme.colors.outlineVariant
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 0

        Label {
            text: "My Caller ID:"
            Layout.minimumWidth: implicitWidth
            font.pixelSize: 16
            font.weight: Font.Medium
            color: AppTheme.colors.textOnSurface
        }
        Item { implicitWidth: 12 }
        Label {
            objectName: "noCallerIdLines"
            visible: !lines.hasLines
            Layout.fillWidth: true
            text: "No phone numbers available"
            color: AppTheme.colors.textOnSurfaceVariant
            elide: Text.ElideRight
        }
        ComboBox {
            id: picker
            objectName: "callerIdPicker"
            visible: lines.hasLines
            Layout.fillWidth: true
            // Room for the arrow and the start of the number in the narrowest card.
            Layout.minimumWidth: 56
            // The widest row, so that the list shows whole numbers where the bar squeezes the
            // field; the list moves left as far as the window needs.
            readonly property real widestOption: {
                const rows = popup.contentItem && popup.contentItem.contentItem ? popup.contentItem.contentItem.children : []
                let widest = 0
                for (let i = 0; i < rows.length; ++i)
                    widest = Math.max(widest, rows[i].implicitWidth)
                return widest
            }
            model: lines
            textRole: "formattedNumber"
            currentIndex: lines.currentIndex
            displayText: lines.currentText
            onActivated: (index) => lines.select(index)
            contentItem: Label {
                leftPadding: 12
                rightPadding: 28
                text: picker.displayText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                color: AppTheme.colors.textOnSurface
            }
            indicator: AppIcon {
                x: picker.width - width - 8
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow_drop_down"
                size: 22
            }
            background: Rectangle { radius: 8; color: AppTheme.colors.surfaceContainerHighest; implicitHeight: 38 }
            popup.width: Math.max(picker.width, widestOption + popup.leftPadding + popup.rightPadding)
            popup.leftMargin: 8
            popup.rightMargin: 8
            popup.background: PopupSurface { radius: 8 }
            delegate: ItemDelegate {
                required property int index
                required property string formattedNumber
                width: picker.popup.availableWidth
                contentItem: Label { objectName: "callerIdOption"; text: formattedNumber; textFormat: Text.PlainText; color: AppTheme.colors.textOnSurface }
                highlighted: picker.highlightedIndex === index
            }
        }
        Item { implicitWidth: 10 }
        Item {
            implicitWidth: 34
            implicitHeight: 18
            SignalQualityIndicator {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                status: bar.sipStatus
                size: 18
            }
        }
    }
}
