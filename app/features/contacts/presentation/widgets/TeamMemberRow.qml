import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// One colleague: avatar with presence, name, extension and status; call and message when an
// extension exists.
ItemDelegate {
    id: row
    required property int index
    required property string name
    required property string initials
    required property string extension
    required property bool hasExtension
    required property string statusLabel
    required property color statusColor
    required property string statusIcon
    signal callClicked
    signal messageClicked

    width: ListView.view ? ListView.view.width : implicitWidth
    enabled: hasExtension
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    background: Rectangle {
        color: row.down ? AppTheme.withAlpha(AppTheme.colors.textOnSurface, 0.06) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12
        PresenceAvatar {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            initials: row.initials
            presenceColor: row.statusColor
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                objectName: "teamRowName"
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.Medium
                color: AppTheme.colors.textOnSurface
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 4
                Layout.fillWidth: true
                AppIcon {
                    visible: row.hasExtension
                    name: "dialpad"
                    size: 12
                }
                Text {
                    visible: row.hasExtension
                    text: "Ext. " + row.extension
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: AppTheme.colors.textOnSurfaceVariant
                }
                AppIcon {
                    name: row.statusIcon
                    size: 10
                    color: row.statusColor
                    Layout.leftMargin: row.hasExtension ? 8 : 0
                }
                Text {
                    objectName: "teamRowStatus"
                    text: row.statusLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: row.statusColor
                    Layout.fillWidth: true
                }
            }
        }
        ActionButton {
            visible: row.hasExtension
            objectName: "teamRowCall"
            iconName: "phone"
            tint: AppTheme.colors.actionCall
            onClicked: row.callClicked()
        }
        ActionButton {
            visible: row.hasExtension
            objectName: "teamRowMessage"
            iconName: "message"
            tint: AppTheme.colors.actionMessage
            onClicked: row.messageClicked()
        }
    }
}
