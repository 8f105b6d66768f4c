import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Olvex.Shared

// The flat top bar: left-aligned title, actions on the right; a hairline once content
// scrolls under it.
ToolBar {
    id: control

    property string title
    property bool scrolledUnder: false
    default property alias actions: actionRow.data

    implicitHeight: AppTheme.topBar.height
    leftPadding: 16
    rightPadding: 8
    Material.foreground: AppTheme.colors.textOnSurfaceVariant

    contentItem: RowLayout {
        spacing: 8
        Text {
            text: control.title
            textFormat: Text.PlainText
            font.pixelSize: AppTheme.topBar.titleSize
            font.weight: AppTheme.topBar.titleWeight
            font.letterSpacing: AppTheme.topBar.titleLetterSpacing
            color: AppTheme.colors.textOnSurface
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        RowLayout {
            id: actionRow
            spacing: 0
        }
    }

    background: Rectangle {
        color: AppTheme.colors.surface
        Rectangle {
            visible: control.scrolledUnder
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppTheme.colors.outlineVariant
        }
    }
}
