import QtQuick
import Olvex.Calls
import QtQuick.Layouts
import Olvex.Shared

// The in-call keypad panel: a "Keypad" header with a close button above the twelve keys.
Rectangle {
    id: panel

    property bool compact: false

    signal digitPressed(string key)
    signal close

    objectName: "dtmfDialpad"
    color: AppTheme.colors.surface
    radius: padSizing.topRadius
    implicitWidth: 3 * (padSizing.keyDiameter + 24)
    implicitHeight: content.implicitHeight + 2 * padSizing.headerGap

    DtmfPadSizing {
        id: padSizing
        compact: panel.compact
    }

    // Only the top corners are rounded.
    Rectangle {
        anchors {
            left: parent.left
            right: parent.right
            bottom: parent.bottom
        }
        height: parent.radius
        color: parent.color
    }

    ColumnLayout {
        id: content
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            margins: padSizing.headerGap
        }
        spacing: padSizing.headerGap

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Keypad"
                textFormat: Text.PlainText
                font.pixelSize: padSizing.headerSize
                font.weight: Font.DemiBold
                color: AppTheme.colors.textOnSurface
            }
            AppIcon {
                objectName: "dtmfClose"
                name: "close"
                size: padSizing.closeIconSize
                color: AppTheme.colors.textOnSurface
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.close()
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 3
            rowSpacing: 0
            columnSpacing: 0

            Repeater {
                model: DialpadKeyModel {
                }

                Item {
                    required property string key

                    Layout.fillWidth: true
                    implicitWidth: padSizing.keyDiameter
                    implicitHeight: padSizing.keyDiameter + 2 * padSizing.rowSpacing

                    DtmfButton {
                        anchors.centerIn: parent
                        key: parent.key
                        sizing: padSizing
                        onTapped: key => panel.digitPressed(key)
                    }
                }
            }
        }
    }
}
