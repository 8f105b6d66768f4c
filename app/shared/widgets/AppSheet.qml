import QtQuick
import QtQuick.Controls
import Olvex.Shared

// A modal sheet that rises from the bottom of the window: rounded top corners, a drag handle,
// an optional title, at most 640 wide and 90 % of the window high. Content goes in as children;
// a tap outside or Escape closes it.
// With `initialHeight` (a fraction of the window's height) the sheet opens that high and its
// handle drags it between `minHeight` and `maxHeight`; let go well below `minHeight`, it closes.
// `frosted` draws a blurred, tinted panel over what lies behind instead of the plain surface.
Popup {
    id: sheet

    property string title
    default property alias content: body.data
    property real radius: 20
    property real initialHeight: 0
    property real minHeight: 0.5
    property real maxHeight: 0.95
    property bool frosted: false
    property real blur: 14
    // The height a drag has reached, as a fraction of the window's.
    property real heightFraction: initialHeight
    readonly property bool draggable: initialHeight > 0
    readonly property real windowHeight: parent ? parent.height : 0
    // How far the sheet stands below its place, as a fraction of its height. The transitions move
    // this, not `y`: an animation that wrote `y` would end its binding, and the next opening
    // would rise to where the last one sank, below the window.
    property real lowered: 0

    onAboutToShow: heightFraction = initialHeight

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width : 640, 640)
    height: draggable ? windowHeight * heightFraction : Math.min(implicitHeight, parent ? parent.height * 0.9 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height * (1 - lowered) : 0
    padding: 0
    implicitHeight: column.implicitHeight

    enter: Transition {
        NumberAnimation {
            property: "lowered"
            from: 1
            to: 0
            duration: AppTheme.animationDuration
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "lowered"
            from: 0
            to: 1
            duration: AppTheme.animationDuration
            easing.type: Easing.InCubic
        }
    }

    Overlay.modal: PopupScrim {
    }

    background: Item {
        objectName: "sheetBackground"
        // Only the top corners are rounded: the panel reaches a radius below the sheet.
        clip: true
        Rectangle {
            objectName: "sheetSurface"
            visible: !sheet.frosted || !glass.blurs
            width: parent.width
            height: parent.height + sheet.radius
            radius: sheet.radius
            color: AppTheme.colors.surface
        }
        LiquidGlassPanel {
            id: glass
            visible: sheet.frosted
            width: parent.width
            height: parent.height + sheet.radius
            padding: 0
            borderRadius: sheet.radius
            blur: sheet.blur
            // Taken once the sheet stands still: the blurred part follows the panel's own place only.
            source: sheet.frosted && sheet.opened ? ApplicationWindow.contentItem : null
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

                MouseArea {
                    objectName: "sheetDragArea"
                    enabled: sheet.draggable
                    anchors.centerIn: parent
                    width: column.width
                    height: 28
                    preventStealing: true
                    cursorShape: enabled ? Qt.SizeVerCursor : Qt.ArrowCursor
                    property real startY
                    property real startFraction
                    property real requested
                    // In window coordinates: the handle moves with the sheet's top.
                    function windowY(mouse) {
                        return mapToItem(null, mouse.x, mouse.y).y;
                    }
                    onPressed: function (mouse) {
                        startY = windowY(mouse);
                        startFraction = sheet.heightFraction;
                        requested = startFraction;
                    }
                    onPositionChanged: function (mouse) {
                        if (sheet.windowHeight <= 0)
                            return;
                        requested = startFraction - (windowY(mouse) - startY) / sheet.windowHeight;
                        sheet.heightFraction = Math.max(sheet.minHeight, Math.min(sheet.maxHeight, requested));
                    }
                    onReleased: if (requested < sheet.minHeight * 0.75)
                        sheet.close()
                }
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
