import QtQuick
import Olvex.CallScreens
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Calls
import Olvex.Shared

// The sheets' own twelve-key pad: 52 px discs; disabled keys are drawn faint and do nothing.
GridLayout {
    id: pad

    signal digitPressed(string key)

    columns: 3
    rowSpacing: 0
    columnSpacing: 0

    Repeater {
        model: DialpadKeyModel {
        }

        Item {
            required property string key

            Layout.fillWidth: true
            implicitWidth: 52
            implicitHeight: 52 + 8

            AbstractButton {
                objectName: "miniKey_" + parent.key
                anchors.centerIn: parent
                width: 52
                height: 52
                enabled: pad.enabled
                onClicked: pad.digitPressed(parent.key)
                background: Rectangle {
                    radius: width / 2
                    color: parent.pressed ? Qt.darker(AppTheme.colors.surfaceContainerHighest, 1.1) : AppTheme.colors.surfaceContainerHighest
                }
                contentItem: Text {
                    text: parent.parent.key
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 20
                    font.weight: Font.Medium
                    color: AppTheme.colors.textOnSurface
                    opacity: pad.enabled ? 1 : 0.4
                }
            }
        }
    }
}
