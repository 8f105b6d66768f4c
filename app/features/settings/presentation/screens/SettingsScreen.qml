import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Settings
import Olvex.SettingsScreens

// The general settings page: account, connection, calls, appearance, notifications,
// security, about and sign-out. Legal texts open on top of it, inside the page.
Page {
    id: page
    property var route

    readonly property var tones: ({
            "green": AppTheme.colors.statusOn,
            "amber": AppTheme.colors.statusPending,
            "red": AppTheme.colors.error,
            "grey": AppTheme.colors.statusOff
        })

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    SettingsScreenModel {
        id: settings
        onPasswordChanged: function (success) {
            if (!passwordDialog.visible)
                // dismissed meanwhile: no message
                return;
            passwordDialog.close();
            bar.show(success ? "Password updated successfully" : "Failed to update password");
        }
    }

    function showLegal(kind) {
        stack.push(legalPage, {
                "kind": kind
            });
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: settingsList
    }

    Component {
        id: legalPage
        LegalScreen {
            onBack: stack.pop()
        }
    }

    Component {
        id: settingsList
        Flickable {
            id: flick
            contentWidth: width
            contentHeight: column.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
            }

            Column {
                id: column
                x: Math.max(20, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 40, 720)
                spacing: 10

                Text {
                    text: "Settings"
                    textFormat: Text.PlainText
                    font.pixelSize: 28
                    font.weight: Font.Bold
                    color: AppTheme.colors.textOnSurface
                }

                SectionLabel {
                    visible: settings.hasUser
                    text: "Account"
                }
                SettingsCard {
                    visible: settings.hasUser
                    fillOpacity: 0.92
                    ItemDelegate {
                        objectName: "accountCard"
                        width: parent.width
                        padding: 16
                        onClicked: page.route.router.push("/settings/profile")
                        background: Item {
                        }
                        contentItem: RowLayout {
                            spacing: 14
                            ProfileAvatar {
                                url: settings.avatarUrl
                                initials: settings.initials
                                size: 56
                            }
                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                Text {
                                    objectName: "accountName"
                                    text: settings.userName
                                    textFormat: Text.PlainText
                                    font.pixelSize: 17
                                    font.weight: Font.DemiBold
                                    color: AppTheme.colors.textOnSurface
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Text {
                                    text: settings.userEmail
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: AppTheme.colors.textOnSurfaceVariant
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Rectangle {
                                    visible: settings.extensionBadge.length > 0
                                    radius: 6
                                    color: AppTheme.withAlpha(page.tones.green, 0.15)
                                    implicitWidth: badge.implicitWidth + 12
                                    implicitHeight: badge.implicitHeight + 4
                                    Text {
                                        id: badge
                                        objectName: "extensionBadge"
                                        anchors.centerIn: parent
                                        text: settings.extensionBadge
                                        textFormat: Text.PlainText
                                        font.pixelSize: 11
                                        font.weight: Font.DemiBold
                                        color: page.tones.green
                                    }
                                }
                            }
                            AppIcon {
                                name: "chevron_right"
                                size: 20
                                color: AppTheme.colors.textOnSurfaceVariant
                            }
                        }
                    }
                }

                SectionLabel {
                    text: "Calls & connection"
                }
                SettingsCard {
                    SettingsRow {
                        objectName: "connectionRow"
                        iconName: settings.connectionIcon
                        iconColor: page.tones[settings.connectionTone]
                        title: "SIP Connection"
                        subtitle: "● " + settings.connectionText
                        subtitleColor: page.tones[settings.connectionTone]
                        onClicked: if (settings.canReconnect)
                            settings.reconnect()
                        AppTextButton {
                            objectName: "reconnectButton"
                            visible: settings.canReconnect
                            text: "Reconnect"
                            font.weight: Font.Bold
                            onClicked: settings.reconnect()
                        }
                    }
                    SettingsRow {
                        iconName: "do_not_disturb_on"
                        iconColor: page.tones.red
                        title: "Do Not Disturb"
                        subtitle: settings.dndFailed ? "Could not read the current state" : "Block incoming call rings"
                        subtitleColor: settings.dndFailed ? page.tones.red : AppTheme.colors.textOnSurfaceVariant
                        AppSpinner {
                            visible: settings.dndLoading
                            size: 22
                            strokeWidth: 3
                        }
                        Switch {
                            objectName: "dndSwitch"
                            visible: !settings.dndLoading
                            checked: settings.dnd
                            onToggled: {
                                settings.setDnd(checked);
                                checked = Qt.binding(() => settings.dnd);
                            }
                        }
                    }
                    SettingsRow {
                        iconName: "music_note"
                        title: "Ringtone"
                        subtitle: "Incoming call sound"
                        enabled: false
                        Text {
                            objectName: "ringtoneText"
                            text: settings.ringtoneText
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: AppTheme.colors.textOnSurfaceVariant
                        }
                    }
                    SettingsRow {
                        iconName: "phone_callback"
                        title: "Auto-answer calls"
                        subtitle: "Answer incoming calls automatically"
                        divider: false
                        Switch {
                            objectName: "autoAnswerSwitch"
                            checked: settings.autoAnswer
                            onToggled: {
                                settings.setAutoAnswer(checked);
                                checked = Qt.binding(() => settings.autoAnswer);
                            }
                        }
                    }
                }
                SettingsCard {
                    SettingsRow {
                        objectName: "audioDevicesRow"
                        iconName: "headphones"
                        title: "Audio Devices"
                        subtitle: "Microphone & speakers"
                        chevron: true
                        divider: false
                        onClicked: page.route.router.push("/settings/audio")
                    }
                }

                SectionLabel {
                    text: "Appearance"
                }
                SettingsCard {
                    SettingsRow {
                        objectName: "appearanceRow"
                        iconName: "palette"
                        title: "Appearance"
                        chevron: true
                        divider: false
                        onClicked: themeSheet.open()
                        Text {
                            objectName: "themeName"
                            text: settings.themeName
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: AppTheme.colors.textOnSurfaceVariant
                        }
                    }
                }

                SectionLabel {
                    text: "Notifications"
                }
                SettingsCard {
                    SettingsRow {
                        iconName: "notifications"
                        title: "Push Notifications"
                        Switch {
                            objectName: "pushSwitch"
                            checked: settings.push
                            onToggled: {
                                settings.setPush(checked);
                                checked = Qt.binding(() => settings.push);
                            }
                        }
                    }
                    SettingsRow {
                        iconName: "volume_up"
                        title: "Sound"
                        Switch {
                            objectName: "soundSwitch"
                            checked: settings.sound
                            onToggled: {
                                settings.setSound(checked);
                                checked = Qt.binding(() => settings.sound);
                            }
                        }
                    }
                    SettingsRow {
                        iconName: "vibration"
                        title: "Vibration"
                        divider: false
                        Switch {
                            objectName: "vibrationSwitch"
                            checked: settings.vibration
                            onToggled: {
                                settings.setVibration(checked);
                                checked = Qt.binding(() => settings.vibration);
                            }
                        }
                    }
                }

                SectionLabel {
                    text: "Privacy & security"
                }
                SettingsCard {
                    SettingsRow {
                        objectName: "changePasswordRow"
                        iconName: "lock"
                        title: "Change Password"
                        chevron: true
                        onClicked: passwordDialog.open()
                    }
                    SettingsRow {
                        objectName: "sessionsRow"
                        iconName: "devices"
                        title: "Active Sessions"
                        chevron: true
                        divider: false
                        onClicked: page.route.router.push("/settings/sessions")
                    }
                }

                SectionLabel {
                    text: "About"
                }
                SettingsCard {
                    SettingsRow {
                        iconName: "info"
                        title: "Version"
                        enabled: false
                        Text {
                            objectName: "versionText"
                            text: settings.versionText
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: AppTheme.colors.textOnSurfaceVariant
                        }
                    }
                    SettingsRow {
                        objectName: "termsRow"
                        iconName: "description"
                        title: "Terms of Service"
                        chevron: true
                        onClicked: page.showLegal(LegalPageModel.Terms)
                    }
                    SettingsRow {
                        objectName: "privacyRow"
                        iconName: "privacy_tip"
                        title: "Privacy Policy"
                        chevron: true
                        divider: false
                        onClicked: page.showLegal(LegalPageModel.Privacy)
                    }
                }

                Item {
                    width: 1
                    height: 4
                }
                SettingsCard {
                    SettingsRow {
                        objectName: "signOutRow"
                        iconName: "logout"
                        title: "Sign Out"
                        centred: true
                        titleColor: page.tones.red
                        divider: false
                        onClicked: signOutDialog.open()
                    }
                }
            }
        }
    }

    AppSheet {
        id: themeSheet
        title: "Appearance"
        Column {
            width: parent.width
            Repeater {
                model: ListModel {
                    ListElement {
                        mode: 0
                        label: "Light"
                        glyph: "light_mode"
                    }
                    ListElement {
                        mode: 1
                        label: "Dark"
                        glyph: "dark_mode"
                    }
                    ListElement {
                        mode: 2
                        label: "System"
                        glyph: "brightness_auto"
                    }
                }
                delegate: SettingsRow {
                    id: option
                    required property int mode
                    required property string label
                    required property string glyph
                    iconName: glyph
                    objectName: "themeOption" + label
                    readonly property bool current: settings.themeMode === mode
                    iconColor: current ? AppTheme.colors.primary : AppTheme.colors.textOnSurfaceVariant
                    title: label
                    titleColor: AppTheme.colors.textOnSurface
                    font.weight: current ? Font.Bold : Font.Normal
                    divider: false
                    onClicked: {
                        settings.setThemeMode(mode);
                        themeSheet.close();
                    }
                    AppIcon {
                        visible: option.current
                        name: "check"
                        size: 20
                        color: AppTheme.colors.primary
                    }
                }
            }
        }
    }

    ChangePasswordDialog {
        id: passwordDialog
        busy: settings.changingPassword
        onUpdate: function (current, password, confirmation) {
            settings.changePassword(current, password, confirmation);
        }
    }

    AppDialog {
        id: signOutDialog
        objectName: "signOutDialog"
        title: "Sign Out"
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        contentItem: Text {
            text: "Are you sure you want to sign out?"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: AppTheme.colors.textOnSurfaceVariant
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            AppTextButton {
                text: "Cancel"
                onClicked: signOutDialog.close()
                Layout.bottomMargin: 12
            }
            AppTextButton {
                objectName: "confirmSignOutButton"
                text: "Sign Out"
                textColor: page.tones.red
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                onClicked: {
                    signOutDialog.close();
                    settings.signOut();
                }
            }
        }
    }

    MessageBar {
        id: bar
    }
}
