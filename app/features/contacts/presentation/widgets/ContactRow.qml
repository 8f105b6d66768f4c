import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Contacts

// One contact of a list: avatar, name with the favourite star, second line, call and message.
ItemDelegate {
    id: row
    required property int index
    required property string displayName
    required property string initials
    required property string subtitle
    required property bool isFavorite
    required property string phoneNumber
    required property string photoUrl
    signal callClicked
    signal messageClicked

    width: ListView.view ? ListView.view.width : implicitWidth
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    background: Rectangle {
        color: row.down ? AppTheme.withAlpha(AppTheme.colors.textOnSurface, 0.06) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12
        RemotePicture {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            source: row.photoUrl
            initials: row.initials
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            RowLayout {
                spacing: 4
                Layout.fillWidth: true
                Text {
                    objectName: "contactRowName"
                    text: row.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: AppTheme.colors.textOnSurface
                    Layout.fillWidth: implicitWidth > parent.width - 20
                }
                AppIcon {
                    visible: row.isFavorite
                    name: "star"
                    size: 14
                    color: AppTheme.colors.contactFavorite
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            Text {
                objectName: "contactRowSubtitle"
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: AppTheme.colors.textOnSurfaceVariant
                Layout.fillWidth: true
            }
        }
        ActionButton {
            objectName: "contactRowCall"
            iconName: "phone"
            tint: AppTheme.colors.actionCall
            onClicked: row.callClicked()
        }
        ActionButton {
            objectName: "contactRowMessage"
            iconName: "message"
            tint: AppTheme.colors.actionMessage
            onClicked: row.messageClicked()
        }
    }
}
