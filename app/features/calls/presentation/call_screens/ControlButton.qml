import QtQuick
import Olvex.CallScreens

// One of the six in-call controls; a highlighted one is a white disc with a black icon.
RoundButton {
    property bool highlighted: false
    property bool compact: false

    diameter: compact ? 40 : 64
    iconSize: compact ? 20 : 28
    labelSize: compact ? 10 : 12
    labelGap: compact ? 4 : 6
    discColor: highlighted ? "white" : Qt.rgba(1, 1, 1, 0.24)
    iconColor: highlighted ? "black" : "white"
}
