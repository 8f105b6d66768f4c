import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared

// One call of a history list: direction badge, name, subtitle, time and a call button.
ItemDelegate {
    id: row
    property string displayName
    property string subtitle
    property string timeText
    property string kind
    property string kindIcon
    property color kindColor
    property bool hasContact
    property bool showContactBadge
    signal callPressed
    signal longPressed

    width: ListView.view ? ListView.view.width : implicitWidth
    padding: 12
    onPressAndHold: longPressed()
    background: Rectangle {
        color: row.down ? AppTheme.colors.surfaceContainerHighest : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: Qt.alpha(row.kindColor, 0.12)
            AppIcon {
                anchors.centerIn: parent
                size: 20
                color: row.kindColor
                name: row.kindIcon
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "callName"
                    Layout.fillWidth: true
                    text: row.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: row.kind === "missed" ? AppTheme.colors.error : AppTheme.colors.textOnSurface
                }
                Rectangle {
                    id: badge
                    visible: row.showContactBadge && row.hasContact
                    implicitWidth: badgeText.implicitWidth + 8
                    implicitHeight: badgeText.implicitHeight + 4
                    radius: 4
                    color: AppTheme.colors.primaryContainer
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "Contact"
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: AppTheme.colors.textOnSurface
                    }
                }
            }
            Text {
                objectName: "callSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: AppTheme.colors.textOnSurfaceVariant
            }
        }
        ColumnLayout {
            spacing: 2
            Text {
                objectName: "callTime"
                Layout.alignment: Qt.AlignRight
                visible: row.timeText.length > 0
                text: row.timeText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: AppTheme.colors.textOnSurfaceVariant
            }
            RoundButton {
                objectName: "historyCallButton"
                Layout.alignment: Qt.AlignRight
                implicitWidth: 36
                implicitHeight: 36
                ToolTip.visible: hovered
                ToolTip.text: "Call"
                onClicked: row.callPressed()
                background: Rectangle {
                    radius: 18
                    color: AppTheme.colors.actionCall
                }
                contentItem: AppIcon {
                    name: "phone"
                    size: 18
                    color: "white"
                }
            }
        }
    }
}
