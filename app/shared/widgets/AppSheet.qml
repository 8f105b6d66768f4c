import QtQuick
import QtQuick.Controls
import Olvex.Shared

// A modal sheet that rises from the bottom of the window: rounded top corners, a drag handle,
// an optional title, at most 640 wide and 90 % of the window high. Content goes in as children;
// a tap outside or Escape closes it.
Popup {
    id: sheet

    property string title
    default property alias content: body.data

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width : 640, 640)
    height: Math.min(implicitHeight, parent ? parent.height * 0.9 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    implicitHeight: column.implicitHeight

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: AppTheme.animationDuration; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: AppTheme.animationDuration; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        color: AppTheme.colors.surface
        radius: 20
        // Square the bottom corners: only the top ones are rounded.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Flickable {
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Column {
            id: column
            width: parent.width
            topPadding: 12
            bottomPadding: 16
            spacing: 8

            Rectangle {
                objectName: "sheetHandle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: AppTheme.colors.outlineVariant
            }
            Text {
                objectName: "sheetTitle"
                visible: sheet.title.length > 0
                width: parent.width
                leftPadding: 24
                rightPadding: 24
                text: sheet.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: AppTheme.dialog.titleSize
                font.weight: AppTheme.dialog.titleWeight
                color: AppTheme.colors.textOnSurface
            }
            Item {
                id: body
                width: parent.width
                implicitHeight: childrenRect.height
                height: implicitHeight
            }
        }
    }
}
