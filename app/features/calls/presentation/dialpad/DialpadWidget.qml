import QtQuick
import Olvex.Calls
import QtQuick.Layouts

// The twelve-key telephone pad. It only reports the key pressed; the screen that shows it owns
// the number being typed.
Item {
    id: pad

    property bool compact: false
    property bool ultraCompact: false

    signal digitPressed(string key)

    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight

    DialpadSizing {
        id: padSizing
        compact: pad.compact
        ultraCompact: pad.ultraCompact
    }

    GridLayout {
        id: grid
        width: pad.width
        columns: 3
        rowSpacing: 0
        columnSpacing: 0

        Repeater {
            model: DialpadKeyModel {
            }

            Item {
                required property string key
                required property string letters

                Layout.fillWidth: true
                implicitWidth: padSizing.keyDiameter + 2 * padSizing.rowSpacing
                implicitHeight: padSizing.keyDiameter + 2 * padSizing.rowSpacing

                DialpadButton {
                    anchors.centerIn: parent
                    key: parent.key
                    letters: parent.letters
                    sizing: padSizing
                    onTapped: key => pad.digitPressed(key)
                }
            }
        }
    }
}
