import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Phone
import Olvex.Core
import Olvex.Shared

// "My Caller ID:": the user's lines in a drop-down showing the selected outbound line, and
// the telephone's signal bars. Where the row has no room for a whole number, the field goes
// below the label.
Rectangle {
    id: bar

    property int sipStatus: SipConnectionStatus.Disconnected

    // The label, the field with room for a number, and the bars side by side.
    readonly property bool stacked: width < caption.implicitWidth + 12 + 150 + 10 + 34 + 8

    implicitHeight: stacked ? 96 : 52
    color: AppTheme.colors.surface

    CallerIdModel {
        id: lines
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.colors.outlineVariant
    }

    GridLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.bottomMargin: bar.stacked ? 8 : 0
        columnSpacing: 0
        rowSpacing: 4

        Label {
            id: caption
            Layout.row: 0
            Layout.column: 0
            text: "My Caller ID:"
            Layout.minimumWidth: implicitWidth
            font.pixelSize: 16
            font.weight: Font.Medium
            color: AppTheme.colors.textOnSurface
        }
        Item {
            implicitWidth: 12
            Layout.row: 0
            Layout.column: 1
            Layout.fillWidth: bar.stacked
        }
        Label {
            objectName: "noCallerIdLines"
            visible: !lines.hasLines
            Layout.row: bar.stacked ? 1 : 0
            Layout.column: bar.stacked ? 0 : 2
            Layout.columnSpan: bar.stacked ? 3 : 1
            Layout.fillWidth: true
            text: "No phone numbers available"
            color: AppTheme.colors.textOnSurfaceVariant
            elide: Text.ElideRight
        }
        ComboBox {
            id: picker
            objectName: "callerIdPicker"
            visible: lines.hasLines
            Layout.row: bar.stacked ? 1 : 0
            Layout.column: bar.stacked ? 0 : 2
            Layout.columnSpan: bar.stacked ? 3 : 1
            Layout.fillWidth: true
            // Room for the arrow and the start of the number in the narrowest card.
            Layout.minimumWidth: 56
            // The widest row, so that the list shows whole numbers where the bar squeezes the
            // field; the list moves left as far as the window needs.
            readonly property real widestOption: {
                const rows = popup.contentItem && popup.contentItem.contentItem ? popup.contentItem.contentItem.children : [];
                let widest = 0;
                for (let i = 0; i < rows.length; ++i)
                    widest = Math.max(widest, rows[i].implicitWidth);
                return widest;
            }
            model: lines
            textRole: "formattedNumber"
            currentIndex: lines.currentIndex
            displayText: lines.currentText
            onActivated: index => lines.select(index)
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
            background: Rectangle {
                radius: 8
                color: AppTheme.colors.surfaceContainerHighest
                implicitHeight: 38
            }
            popup.width: Math.max(picker.width, widestOption + popup.leftPadding + popup.rightPadding)
            popup.leftMargin: 8
            popup.rightMargin: 8
            popup.background: PopupSurface {
                radius: 8
            }
            // The selected line carries a check whichever row the pointer or the keys highlight.
            delegate: ItemDelegate {
                id: option
                required property int index
                required property string formattedNumber
                required property bool selected
                width: picker.popup.availableWidth
                contentItem: RowLayout {
                    spacing: 8
                    Label {
                        objectName: "callerIdOption"
                        Layout.fillWidth: true
                        text: option.formattedNumber
                        textFormat: Text.PlainText
                        verticalAlignment: Text.AlignVCenter
                        font.weight: option.selected ? Font.DemiBold : Font.Normal
                        color: option.selected ? AppTheme.colors.primary : AppTheme.colors.textOnSurface
                    }
                    AppIcon {
                        objectName: "callerIdSelectedMark"
                        visible: option.selected
                        name: "check"
                        size: 20
                        color: AppTheme.colors.primary
                    }
                }
                highlighted: picker.highlightedIndex === index
            }
        }
        Item {
            visible: !bar.stacked
            implicitWidth: 10
            Layout.row: 0
            Layout.column: 3
        }
        Item {
            Layout.row: 0
            Layout.column: bar.stacked ? 2 : 4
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
