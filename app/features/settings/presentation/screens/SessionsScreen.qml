import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Settings
import Olvex.SettingsScreens

// The devices signed in to the account; any but this one can be revoked.
Page {
    id: page
    property var route

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    SessionsPageModel {
        id: sessions
        onRevoked: function (success) {
            bar.show(success ? "Session revoked successfully" : "Failed to revoke session");
        }
    }

    // The header stays in every state, so the page can always be left.
    header: PageHeader {
        title: "Active Sessions"
        onBack: page.route.router.pop()
    }

    AppSpinner {
        objectName: "sessionsSpinner"
        anchors.centerIn: parent
        visible: sessions.loading
    }

    Column {
        anchors.centerIn: parent
        visible: !sessions.loading && sessions.empty
        spacing: 10
        AppIcon {
            name: "devices"
            size: 56
            color: AppTheme.colors.textOnSurfaceVariant
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "noSessionsText"
            text: "No active sessions"
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: AppTheme.colors.textOnSurfaceVariant
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: !sessions.loading && !sessions.empty
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar {
        }
        // Pulling past the top reloads the list.
        onDragEnded: if (contentY < -60)
            sessions.reload()

        Column {
            id: column
            x: Math.max(20, (flick.width - width) / 2)
            y: 8
            width: Math.min(flick.width - 40, 720)
            spacing: 10

            Text {
                width: parent.width
                text: "These are the devices currently logged into your account. You can revoke access to any device except this one."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: AppTheme.colors.textOnSurfaceVariant
            }
            SectionLabel {
                text: "Current session"
            }
            SettingsCard {
                Repeater {
                    model: sessions.current
                    delegate: sessionTile
                }
            }
            SectionLabel {
                visible: sessions.hasOthers
                text: "Other sessions"
            }
            SettingsCard {
                visible: sessions.hasOthers
                Repeater {
                    model: sessions.others
                    delegate: sessionTile
                }
            }
        }
    }

    Component {
        id: sessionTile
        ItemDelegate {
            id: tile
            required property int index
            required property var sessionId
            required property string deviceName
            required property string platform
            required property string platformIcon
            required property string activity
            required property bool isCurrent
            objectName: "sessionTile"
            width: parent ? parent.width : 0
            padding: 14
            enabled: true
            background: Rectangle {
                color: "transparent"
                Rectangle {
                    visible: tile.index > 0
                    anchors {
                        left: parent.left
                        right: parent.right
                        top: parent.top
                        leftMargin: 16
                    }
                    height: 1
                    color: AppTheme.colors.outlineVariant
                    opacity: 0.6
                }
            }
            readonly property color tint: tile.isCurrent ? AppTheme.colors.statusOn : AppTheme.colors.primary
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    radius: 12
                    color: AppTheme.withAlpha(tile.tint, 0.12)
                    AppIcon {
                        anchors.centerIn: parent
                        name: tile.platformIcon
                        size: 26
                        color: tile.tint
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Row {
                        id: nameRow
                        spacing: 8
                        Layout.fillWidth: true
                        Text {
                            objectName: "sessionDeviceName"
                            width: Math.min(implicitWidth, nameRow.width - (tile.isCurrent ? currentBadge.width + nameRow.spacing : 0))
                            text: tile.deviceName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: AppTheme.colors.textOnSurface
                        }
                        Rectangle {
                            id: currentBadge
                            objectName: "currentBadge"
                            visible: tile.isCurrent
                            radius: 6
                            color: AppTheme.withAlpha(AppTheme.colors.statusOn, 0.15)
                            width: currentText.implicitWidth + 12
                            height: currentText.implicitHeight + 4
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                id: currentText
                                objectName: "currentBadgeText"
                                anchors.centerIn: parent
                                text: "Current"
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: AppTheme.colors.statusOn
                            }
                        }
                    }
                    Text {
                        objectName: "sessionPlatform"
                        text: tile.platform
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: AppTheme.colors.textOnSurfaceVariant
                    }
                    Text {
                        objectName: "sessionActivity"
                        text: tile.activity
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: AppTheme.colors.textOnSurfaceVariant
                    }
                }
                ToolButton {
                    objectName: "revokeButton"
                    visible: !tile.isCurrent
                    ToolTip.text: "Revoke access"
                    ToolTip.visible: hovered
                    contentItem: AppIcon {
                        name: "logout"
                        color: AppTheme.colors.error
                    }
                    onClicked: {
                        revokeDialog.sessionId = tile.sessionId;
                        revokeDialog.open();
                    }
                }
            }
        }
    }

    AppDialog {
        id: revokeDialog
        objectName: "revokeDialog"
        property var sessionId
        title: "Revoke Access"
        width: Math.min(parent ? parent.width - 48 : 420, 420)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        contentItem: Text {
            text: "Are you sure you want to revoke access for this device? The user will be signed out."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: AppTheme.colors.textOnSurfaceVariant
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            AppTextButton {
                text: "Cancel"
                onClicked: revokeDialog.close()
                Layout.bottomMargin: 12
            }
            AppTextButton {
                objectName: "confirmRevokeButton"
                text: "Revoke"
                textColor: AppTheme.colors.error
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                onClicked: {
                    revokeDialog.close();
                    sessions.revoke(revokeDialog.sessionId);
                }
            }
        }
    }

    MessageBar {
        id: bar
    }
}
