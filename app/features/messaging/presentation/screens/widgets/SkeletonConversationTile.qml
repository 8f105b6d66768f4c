import QtQuick
import Olvex.Shared

// A placeholder row of the conversation list while it loads, shimmering.
Item {
    id: tile
    width: ListView.view ? ListView.view.width : 300
    height: 76
    readonly property color base: AppTheme.colors.surfaceContainerHighest

    Rectangle {
        x: 16
        y: 14
        width: 48
        height: 48
        radius: 24
        color: parent.base
    }
    Rectangle {
        x: 76
        y: 22
        width: parent.width * 0.4
        height: 12
        radius: 6
        color: parent.base
    }
    Rectangle {
        x: 76
        y: 44
        width: parent.width * 0.6
        height: 10
        radius: 5
        color: parent.base
    }

    // Shimmers only while seen: a page under another still loading costs nothing.
    SequentialAnimation on opacity  {
        running: tile.visible
        loops: Animation.Infinite
        NumberAnimation {
            from: 1
            to: 0.45
            duration: 750
        }
        NumberAnimation {
            from: 0.45
            to: 1
            duration: 750
        }
    }
}
