import QtQuick
import QtQuick.Shapes
import Olvex.Shared

// An indeterminate circular progress indicator: a turning arc over a full track ring.
Item {
    id: spinner

    property real size: 36
    property real strokeWidth: 4
    property color color: AppTheme.colors.primary
    property color trackColor: AppTheme.colors.primaryContainer
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: spinner.trackColor
            strokeWidth: spinner.strokeWidth
            fillColor: "transparent"
            PathAngleArc {
                centerX: spinner.width / 2
                centerY: spinner.height / 2
                radiusX: (spinner.width - spinner.strokeWidth) / 2
                radiusY: (spinner.height - spinner.strokeWidth) / 2
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        id: arc
        anchors.fill: parent
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.width / 2
                centerY: spinner.height / 2
                radiusX: (spinner.width - spinner.strokeWidth) / 2
                radiusY: (spinner.height - spinner.strokeWidth) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation  {
            running: spinner.running
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
