import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.AppShell
import Olvex.Shared

// The top bar: company name, the search field (nothing reads it yet), quick dial, the
// compact-view toggle and the user menu.
Item {
    id: bar

    property DesktopFrameModel model
    signal navigate(string path)

    function focusSearch() { search.forceActiveFocus() }

    implicitHeight: 72

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 24 + 16
        spacing: 12

        Label {
            objectName: "topBarTitle"
            text: bar.model.title
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            color: AppTheme.colors.textOnSurface
            elide: Text.ElideRight
            Layout.maximumWidth: 260
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: 44
            TextField {
                id: search
                objectName: "desktopSearchField"
                anchors.centerIn: parent
                width: Math.min(parent.width, 600)
                height: 44
                placeholderText: "Search contacts, calls or messages..."
                leftPadding: 44
                verticalAlignment: TextInput.AlignVCenter
                color: AppTheme.colors.textOnSurface
                background: Rectangle {
                    radius: 22
                    color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(1, 1, 1, 0.9)
                    border.width: search.activeFocus ? 1 : 0
                    border.color: "#0066FF"
                }
                AppIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 20
                }
            }
        }

        SquareButton {
            id: quickDialButton
            objectName: "quickDialButton"
            icon: "dialpad"
            tip: "Quick dial"
            onClicked: quickDial.open()

            QuickDialPopup {
                id: quickDial
                x: -280
                y: 52
            }
        }

        SquareButton {
            objectName: "compactToggle"
            icon: CompactView.compact ? "fullscreen_exit" : "open_in_full"
            iconColor: CompactView.compact ? "#0066FF" : AppTheme.colors.textOnSurfaceVariant
            tip: CompactView.compact ? "Full view" : "Compact view"
            onClicked: CompactView.toggle()
        }

        Rectangle {
            id: profileChip
            objectName: "userMenuButton"
            implicitWidth: chipRow.implicitWidth + 16
            implicitHeight: 40
            radius: 20
            color: chipMouse.containsMouse ? (AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.05)) : "transparent"

            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                InitialsCircle { diameter: 28; initials: bar.model.initials; anchors.verticalCenter: parent.verticalCenter }
                AppIcon { name: "keyboard_arrow_down"; size: 20; anchors.verticalCenter: parent.verticalCenter }
            }
            MouseArea {
                id: chipMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: userMenu.open()
            }

            Menu {
                id: userMenu
                objectName: "userMenu"
                y: 52
                x: profileChip.width - width

                MenuItem {
                    enabled: false
                    height: 64
                    contentItem: Row {
                        spacing: 12
                        InitialsCircle { diameter: 36; initials: bar.model.initials; anchors.verticalCenter: parent.verticalCenter }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Label {
                                objectName: "userMenuName"
                                text: bar.model.userName
                                textFormat: Text.PlainText
                                font.bold: true
                                color: AppTheme.colors.textOnSurface
                            }
                            Label {
                                objectName: "userMenuExtension"
                                visible: text !== ""
                                text: bar.model.extensionText
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: AppTheme.colors.textOnSurfaceVariant
                            }
                        }
                    }
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "userMenuSettings"
                    text: "Settings"
                    icon.source: ""
                    onTriggered: bar.navigate("/settings")
                }
                MenuItem {
                    objectName: "userMenuSignOut"
                    text: "Sign Out"
                    palette.windowText: "#EF4444"
                    onTriggered: bar.model.signOut()
                }
            }
        }
    }

    component SquareButton: Rectangle {
        id: square
        property string icon
        property string tip
        property color iconColor: AppTheme.colors.textOnSurfaceVariant
        signal clicked()
        implicitWidth: 44
        implicitHeight: 44
        radius: 12
        color: squareMouse.containsMouse ? (AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.06))
                                         : (AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.9))
        AppIcon { anchors.centerIn: parent; name: square.icon; color: square.iconColor; size: 22 }
        MouseArea {
            id: squareMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: square.clicked()
        }
        ToolTip.visible: squareMouse.containsMouse
        ToolTip.text: tip
    }

    component InitialsCircle: Rectangle {
        property real diameter
        property string initials
        width: diameter; height: diameter; radius: diameter / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#0066FF" }
            GradientStop { position: 1; color: "#00B8D4" }
        }
        Label {
            anchors.centerIn: parent
            text: parent.initials
            textFormat: Text.PlainText
            color: "white"
            font.bold: true
            font.pixelSize: parent.diameter * 0.4
        }
    }
}
