import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as Effects
import Olvex.AppShell
import Olvex.Shared

// The desktop frame: the navigation rail, the top bar and the rounded card that holds the
// workspace, on a diagonal background. Control+K (the Control key, also on a Mac) focuses
// the top bar's search field.
FocusScope {
    id: frame

    property var route
    property string location
    property var pathParameters: ({})

    focus: true
    Component.onCompleted: {
        forceActiveFocus();
        // The one shared tooltip is stacked where it first showed, beneath any popup opened
        // later (the quick dial's own buttons): keep it above them.
        ToolTip.toolTip.z = 1;
    }

    DesktopFrameModel {
        id: frameModel
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: frame.width
                y2: frame.height
                GradientStop {
                    position: 0
                    color: AppTheme.colors.frameGradientStart
                }
                GradientStop {
                    position: 1
                    color: AppTheme.colors.frameGradientEnd
                }
            }
            startX: 0
            startY: 0
            PathLine {
                x: frame.width
                y: 0
            }
            PathLine {
                x: frame.width
                y: frame.height
            }
            PathLine {
                x: 0
                y: frame.height
            }
            PathLine {
                x: 0
                y: 0
            }
        }
    }

    Shortcut {
        sequence: Qt.platform.os === "osx" ? "Meta+K" : "Ctrl+K"
        autoRepeat: true
        onActivated: topBar.focusSearch()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        NavigationRail {
            Layout.fillHeight: true
            location: frame.location
            onNavigate: path => frame.route.router.go(path)
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            DesktopTopBar {
                id: topBar
                Layout.fillWidth: true
                model: frameModel
                onNavigate: path => frame.route.router.go(path)
            }

            Rectangle {
                id: card
                objectName: "workspaceCard"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                radius: 24
                color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.82)
                border.width: 1
                border.color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
                clip: true

                DesktopWorkspaceHost {
                    anchors.fill: parent
                    anchors.margins: 1
                    // `clip` cuts square corners; the mask keeps the card's round ones. The
                    // software renderer has no shader effects and keeps the square clip.
                    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                    layer.effect: Effects.OpacityMask {
                        maskSource: Rectangle {
                            width: card.width - 2
                            height: card.height - 2
                            radius: card.radius - 1
                        }
                    }
                    route: frame.route
                    location: frame.location
                    pathParameters: frame.pathParameters
                }
            }
        }
    }
}
