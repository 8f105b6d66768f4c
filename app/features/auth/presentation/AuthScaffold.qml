import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// The frame of the sign-in pages: the gradient, an optional transparent top bar with a back
// arrow, centred content at most 420 wide that scrolls vertically, and the error bar.
Item {
    id: scaffold

    default property alias content: column.data
    property bool showBack: false
    // The item the glass panels blur.
    readonly property Item backdrop: gradient
    signal back

    function showError(message) {
        errorBar.show(message);
    }

    AuthBackground {
        id: gradient
        anchors.fill: parent
    }

    // A tap outside the controls takes the keyboard focus away.
    MouseArea {
        anchors.fill: parent
        onClicked: scaffold.forceActiveFocus()
    }

    ToolButton {
        id: backButton
        objectName: "backButton"
        visible: scaffold.showBack
        x: 4
        y: 4
        z: 1
        contentItem: AppIcon {
            name: "arrow_back"
            color: AppTheme.colors.textOnSurface
        }
        onClicked: scaffold.back()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: scaffold.showBack ? backButton.height + 8 : 0
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Dragging the content takes the keyboard focus away.
        onMovementStarted: scaffold.forceActiveFocus()

        MouseArea {
            width: flick.contentWidth
            height: flick.contentHeight
            onClicked: scaffold.forceActiveFocus()
        }

        Column {
            id: column
            width: Math.min(420, flick.width - 48)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.height - implicitHeight) / 2)
            spacing: 0
        }
    }

    MessageBar {
        id: errorBar
        objectName: "errorBar"
        background: Rectangle {
            radius: AppTheme.messageBar.radius
            color: AppTheme.colors.error
        }
    }
}
