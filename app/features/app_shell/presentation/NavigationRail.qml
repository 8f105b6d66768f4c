import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.AppShell
import Olvex.Shared

// The rail down the left edge: brand tile, the sections, and Settings at the bottom.
Item {
    id: rail

    property string location
    signal navigate(string path)

    implicitWidth: 88 + 32

    NavigationRailModel {
        id: railModel
        location: rail.location
    }

    Rectangle {
        id: panel
        anchors.fill: parent
        anchors.margins: 16
        radius: 32
        color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.72)
        border.width: 1
        border.color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05)

        Flickable {
            anchors.fill: parent
            contentHeight: Math.max(column.implicitHeight, height)
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: column
                width: parent.width
                height: Math.max(implicitHeight, panel.height)
                spacing: 8

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    Layout.bottomMargin: 8
                    width: 48
                    height: 48
                    radius: 16
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop {
                            position: 0
                            color: AppTheme.colors.brand
                        }
                        GradientStop {
                            position: 1
                            color: AppTheme.colors.secondary
                        }
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        name: "phone_in_talk"
                        color: "white"
                        size: 24
                    }
                }

                Repeater {
                    model: railModel
                    // Settings, the last item, sits at the bottom after a flexible gap.
                    delegate: Item {
                        id: slot
                        required property int index
                        required property string label
                        required property string path
                        required property string icon
                        required property string selectedIcon
                        required property bool selected
                        required property int badge
                        readonly property bool last: index === railModel.rowCount() - 1
                        Layout.fillWidth: true
                        Layout.fillHeight: last
                        Layout.bottomMargin: last ? 16 : 0
                        implicitHeight: 56

                        RailItem {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            label: slot.label
                            path: slot.path
                            icon: slot.icon
                            selectedIcon: slot.selectedIcon
                            selected: slot.selected
                            badge: slot.badge
                        }
                    }
                }
            }
        }
    }

    component RailItem: Item {
        id: item
        required property string label
        required property string path
        required property string icon
        required property string selectedIcon
        required property bool selected
        required property int badge

        objectName: "railItem_" + label
        width: 56
        height: 56

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: item.selected ? (AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0.4, 1, 0.1)) : "transparent"
            Behavior on color  {
                ColorAnimation {
                    duration: 200
                }
            }
        }
        Rectangle {
            visible: item.selected
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 24
            radius: 2
            color: AppTheme.colors.brand
        }
        AppIcon {
            anchors.centerIn: parent
            name: item.selected ? item.selectedIcon : item.icon
            size: 26
            color: item.selected ? AppTheme.colors.brand : AppTheme.colors.textOnSurfaceVariant
        }
        Rectangle {
            objectName: "railBadge_" + item.label
            visible: item.badge > 0
            x: parent.width - 8 - width / 2
            y: 8 - height / 2
            width: 12
            height: 12
            radius: 6
            color: AppTheme.colors.unreadMark
            border.width: 2
            border.color: panel.color
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: rail.navigate(item.path)
        }
        // Beside the rail, not over the entry above it.
        ToolTip {
            visible: mouse.containsMouse
            text: item.label
            x: parent.width + 8
            y: (parent.height - height) / 2
            z: 1
        }
    }
}
