import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// One labelled value of a sheet; tap and long press are optional.
ItemDelegate {
    id: tile
    property string label
    property string value
    property string iconName
    property bool tappable: true
    signal longPressed
    signal tapped
    width: parent ? parent.width : implicitWidth
    hoverEnabled: tappable
    onClicked: if (tappable)
        tile.tapped()
    onPressAndHold: tile.longPressed()
    background: Rectangle {
        color: tile.down && tile.tappable ? AppTheme.withAlpha(AppTheme.colors.textOnSurface, 0.06) : "transparent"
        radius: 12
    }
    contentItem: RowLayout {
        spacing: 16
        AppIcon {
            name: tile.iconName
            size: 24
            color: AppTheme.colors.primary
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                text: tile.label
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: AppTheme.colors.textOnSurfaceVariant
            }
            Text {
                objectName: tile.objectName.length > 0 ? tile.objectName + "Value" : ""
                text: tile.value
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: AppTheme.colors.primary
                Layout.fillWidth: true
            }
        }
    }
}
