import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Olvex.Shared

// One settings row: a small rounded square with the icon, the title over an optional subtitle,
// an optional trailing item and, for rows that open something, a chevron.
ItemDelegate {
    id: row

    property string iconName
    property color iconColor: AppTheme.colors.primary
    property string title
    property string subtitle
    property color subtitleColor: AppTheme.colors.textOnSurfaceVariant
    property bool chevron: false
    property bool divider: true
    property bool centred: false
    property color titleColor: AppTheme.colors.textOnSurface
    default property alias trailing: trailingArea.data

    width: parent ? parent.width : implicitWidth
    leftPadding: 16
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    topInset: 0
    bottomInset: 0
    implicitHeight: Math.max(60, implicitContentHeight + topPadding + bottomPadding)

    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            visible: row.iconName.length > 0 && !row.centred
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            radius: 10
            color: AppTheme.withAlpha(row.iconColor, 0.12)
            AppIcon {
                anchors.centerIn: parent
                name: row.iconName
                size: 20
                color: row.iconColor
            }
        }
        RowLayout {
            visible: row.centred
            Layout.fillWidth: true
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            AppIcon {
                name: row.iconName
                size: 20
                color: row.titleColor
            }
            Text {
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: Font.Bold
                color: row.titleColor
            }
            Item {
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            visible: !row.centred
            spacing: 2
            Layout.fillWidth: true
            Text {
                objectName: "settingsRowTitle"
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Medium
                color: row.titleColor
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: row.subtitleColor
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Row {
            id: trailingArea
            spacing: 4
            Layout.alignment: Qt.AlignVCenter
        }
        AppIcon {
            visible: row.chevron
            name: "chevron_right"
            size: 20
            color: AppTheme.colors.textOnSurfaceVariant
        }
    }

    background: Rectangle {
        color: AppTheme.withAlpha(AppTheme.colors.textOnSurface, row.down ? 0.08 : row.hovered && row.enabled ? 0.04 : 0)
        Rectangle {
            visible: row.divider
            anchors {
                left: parent.left
                right: parent.right
                bottom: parent.bottom
                leftMargin: 16
            }
            height: 1
            color: AppTheme.colors.outlineVariant
            opacity: 0.6
        }
    }
}
