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

    function focusSearch() {
        search.forceActiveFocus();
    }

    implicitHeight: 72

    TopBarLayout {
        id: sizes
        barWidth: bar.width
        titleNaturalWidth: title.implicitWidth
        actionsWidth: actions.implicitWidth
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: sizes.leftPadding
        anchors.rightMargin: sizes.rightPadding
        spacing: sizes.spacing

        Label {
            id: title
            objectName: "topBarTitle"
            visible: sizes.titleWidth > 0
            text: bar.model.title
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            color: AppTheme.colors.textOnSurface
            elide: Text.ElideRight
            Layout.preferredWidth: sizes.titleWidth
            Layout.minimumWidth: sizes.titleWidth
        }

        // The free width; the search field keeps to its middle, and is left out when too narrow.
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            implicitHeight: 44
            TextField {
                id: search
                objectName: "desktopSearchField"
                visible: sizes.searchWidth > 0
                anchors.centerIn: parent
                width: sizes.searchWidth
                height: 44
                placeholderText: "Search contacts, calls or messages..."
                placeholderTextColor: AppTheme.withAlpha(AppTheme.colors.textOnSurfaceVariant, 0.8)
                leftPadding: 44
                verticalAlignment: TextInput.AlignVCenter
                color: AppTheme.colors.textOnSurface
                background: Rectangle {
                    radius: 22
                    color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(1, 1, 1, 0.9)
                    border.width: search.activeFocus ? 1 : 0
                    border.color: AppTheme.colors.brand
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

        RowLayout {
            id: actions
            spacing: sizes.spacing

            SquareButton {
                id: quickDialButton
                objectName: "quickDialButton"
                icon: "dialpad"
                tip: "Quick dial"
                covered: quickDial.visible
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
                iconColor: CompactView.compact ? AppTheme.colors.brand : AppTheme.colors.textOnSurfaceVariant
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
                    InitialsCircle {
                        objectName: "userChipAvatar"
                        diameter: 28
                        initials: bar.model.initials
                        photo: bar.model.avatarUrl
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppIcon {
                        name: "keyboard_arrow_down"
                        size: 20
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    id: chipMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: userMenu.open()
                }

                LazyPopup {
                    id: userMenu
                    sourceComponent: AppMenu {
                        id: menu
                        objectName: "userMenu"
                        y: 52
                        x: profileChip.width - width

                        MenuItem {
                            enabled: false
                            height: 64
                            contentItem: Row {
                                spacing: 12
                                InitialsCircle {
                                    objectName: "userMenuAvatar"
                                    diameter: 36
                                    initials: bar.model.initials
                                    photo: bar.model.avatarUrl
                                    anchors.verticalCenter: parent.verticalCenter
                                }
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
                        MenuSeparator {
                        }
                        MenuEntry {
                            objectName: "userMenuSettings"
                            text: "Settings"
                            iconName: "settings"
                            onTriggered: bar.navigate("/settings")
                        }
                        MenuEntry {
                            objectName: "userMenuSignOut"
                            text: "Sign Out"
                            iconName: "logout"
                            tint: AppTheme.colors.error
                            onTriggered: bar.model.signOut()
                        }
                    }
                }
            }
        }
    }

    component MenuEntry: MenuItem {
        id: entry
        property string iconName
        property color tint: AppTheme.colors.textOnSurface
        contentItem: Row {
            spacing: 12
            AppIcon {
                name: entry.iconName
                size: 20
                color: entry.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: entry.text
                color: entry.tint
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    component SquareButton: Rectangle {
        id: square
        property string icon
        property string tip
        property color iconColor: AppTheme.colors.textOnSurfaceVariant
        // While its popup is open the tooltip would show through it.
        property bool covered: false
        signal clicked
        implicitWidth: 44
        implicitHeight: 44
        radius: 12
        color: squareMouse.containsMouse ? (AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.06)) : (AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.9))
        AppIcon {
            anchors.centerIn: parent
            name: square.icon
            color: square.iconColor
            size: 22
        }
        MouseArea {
            id: squareMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: square.clicked()
        }
        ToolTip.visible: squareMouse.containsMouse && !covered
        ToolTip.text: tip
    }

    // The user's photo, or the initials on the brand gradient while there is none or it does
    // not load.
    component InitialsCircle: Rectangle {
        id: circle
        property real diameter
        property string initials
        property string photo
        readonly property bool showsPhoto: picture.status === RemotePictureImage.Ready
        width: diameter
        height: diameter
        radius: diameter / 2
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
        Label {
            objectName: "avatarInitials"
            anchors.centerIn: parent
            visible: !circle.showsPhoto
            text: circle.initials
            textFormat: Text.PlainText
            color: "white"
            font.bold: true
            font.pixelSize: circle.diameter * 0.4
        }
        RemotePictureImage {
            id: picture
            objectName: "avatarPhoto"
            anchors.fill: parent
            source: circle.photo
            visible: circle.showsPhoto
        }
    }
}
