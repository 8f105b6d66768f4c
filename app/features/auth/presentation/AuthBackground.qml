import QtQuick
import QtQuick.Shapes
import Olvex.Shared

// The full-page diagonal gradient behind the sign-in pages, following the theme.
Shape {
    id: background
    readonly property color start: AppTheme.colors.pageBackground
    readonly property color middle: AppTheme.colors.authGradientMiddle
    readonly property color end: AppTheme.colors.authGradientEnd

    ShapePath {
        strokeWidth: 0
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: background.width
            y2: background.height
            GradientStop {
                position: 0
                color: background.start
            }
            GradientStop {
                position: 0.5
                color: background.middle
            }
            GradientStop {
                position: 1
                color: background.end
            }
        }
        PathLine {
            x: background.width
            y: 0
        }
        PathLine {
            x: background.width
            y: background.height
        }
        PathLine {
            x: 0
            y: background.height
        }
        PathLine {
            x: 0
            y: 0
        }
    }
}
