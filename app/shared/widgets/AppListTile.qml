import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Olvex.Shared

// A list row with an optional leading and trailing item and a title over a subtitle.
ItemDelegate {
    id: control

    property string title
    property string subtitle
    property Component leading
    property Component trailing

    leftPadding: AppTheme.listTile.paddingHorizontal
    rightPadding: AppTheme.listTile.paddingHorizontal
    topPadding: AppTheme.listTile.paddingVertical
    bottomPadding: AppTheme.listTile.paddingVertical
    topInset: 0
    bottomInset: 0
    implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)

    contentItem: RowLayout {
        spacing: 16
        Loader {
            sourceComponent: control.leading
            visible: control.leading !== null
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Text {
                text: control.title
                textFormat: Text.PlainText
                font.pixelSize: AppTheme.listTile.titleSize
                font.weight: AppTheme.listTile.titleWeight
                color: AppTheme.colors.textOnSurface
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                visible: control.subtitle.length > 0
                text: control.subtitle
                textFormat: Text.PlainText
                font.pixelSize: AppTheme.listTile.subtitleSize
                color: AppTheme.colors.textOnSurfaceVariant
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Loader {
            sourceComponent: control.trailing
            visible: control.trailing !== null
            Layout.alignment: Qt.AlignVCenter
        }
    }

    background: Rectangle {
        radius: AppTheme.listTile.radius
        color: control.highlighted ? AppTheme.colors.primaryContainer : AppTheme.withAlpha(AppTheme.colors.textOnSurface, control.down ? 0.1 : control.hovered ? 0.05 : 0)
    }
}
