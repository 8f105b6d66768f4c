import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Contacts

// A colleague of the team directory: presence, call and message, extension and e-mail.
AppSheet {
    id: sheet
    objectName: "colleagueSheet"

    property var member: ({})
    property Item context
    radius: 32

    onClosed: destroy()

    function call() {
        sheet.close();
        ContactActions.startCall(member.extension, sheet.context);
    }

    ColumnLayout {
        width: parent.width - 48
        x: 24
        spacing: 12

        PresenceAvatar {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 100
            Layout.preferredHeight: 100
            initials: sheet.member.initials || ""
            presenceColor: sheet.member.statusColor || "grey"
            dot: 24
            ring: 3
        }
        Text {
            objectName: "colleagueName"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: sheet.member.name || ""
            textFormat: Text.PlainText
            font.pixelSize: 24
            font.weight: Font.Bold
            color: AppTheme.colors.textOnSurface
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            AppIcon {
                name: sheet.member.statusIcon || ""
                size: 16
                color: sheet.member.statusColor || "grey"
            }
            Text {
                objectName: "colleagueStatus"
                text: sheet.member.statusLabel || ""
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: sheet.member.statusColor || "grey"
            }
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 20
            QuickActionCircle {
                objectName: "colleagueCall"
                iconName: "phone"
                label: "Call"
                tint: AppTheme.colors.actionCall
                onClicked: sheet.call()
            }
            QuickActionCircle {
                objectName: "colleagueMessage"
                iconName: "message"
                label: "Message"
                tint: AppTheme.colors.actionMessage
                onClicked: {
                    sheet.close();
                    ContactActions.startMessage(sheet.member.extension, sheet.context);
                }
            }
        }
        LiquidGlassPanel {
            Layout.fillWidth: true
            Layout.preferredHeight: infoRows.implicitHeight + 16
            padding: 8
            borderRadius: 20
            blur: 10
            fillOpacity: 0.1
            Column {
                id: infoRows
                width: parent.width
                ContactInfoTile {
                    label: "extension"
                    value: sheet.member.extension || ""
                    iconName: "dialpad"
                    onTapped: sheet.call()
                }
                AppDivider {
                    visible: !!sheet.member.email
                    width: parent.width
                }
                ContactInfoTile {
                    visible: !!sheet.member.email
                    label: "email"
                    value: sheet.member.email || ""
                    iconName: "mail"
                    tappable: false
                }
            }
        }
    }
}
