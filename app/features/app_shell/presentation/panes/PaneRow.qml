import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// One row of a list pane: an avatar, a title with a subtitle and an optional trailing element.
// A selected row is tinted brand blue, with a filled avatar (gradient for people).
ItemDelegate {
    id: row
    property string title
    property string subtitle
    property bool selected
    property bool gradientAvatar
    property string initials
    property string iconName
    property color iconColor: AppTheme.colors.brand
    property int titleWeight: Font.DemiBold
    property color titleColor: AppTheme.colors.textOnSurface
    property alias trailing: trailingSlot.data

    width: ListView.view ? ListView.view.width : implicitWidth
    height: 64
    padding: 12
    background: Rectangle {
        radius: 16
        anchors.bottomMargin: 4
        anchors.fill: parent
        color: row.selected ? Qt.rgba(0, 0.4, 1, 0.10) : row.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            Layout.bottomMargin: 4
            gradient: row.selected && row.gradientAvatar ? brand : null
            color: row.selected ? AppTheme.colors.brand : AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0.4, 1, 0.08)
            Gradient {
                id: brand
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
                visible: row.iconName.length === 0
                anchors.centerIn: parent
                text: row.initials
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.bold: true
                color: row.selected ? "white" : AppTheme.colors.primary
            }
            AppIcon {
                visible: row.iconName.length > 0
                anchors.centerIn: parent
                name: row.iconName
                size: 20
                color: row.selected ? "white" : row.iconColor
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            spacing: 2
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.weight: row.titleWeight
                color: row.selected ? AppTheme.colors.brand : row.titleColor
            }
            Label {
                visible: row.subtitle.length > 0
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: AppTheme.colors.textOnSurfaceVariant
            }
        }
        Item {
            id: trailingSlot
            Layout.bottomMargin: 4
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
