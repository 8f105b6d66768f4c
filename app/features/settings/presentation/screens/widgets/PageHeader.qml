import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// The header of a settings sub-page: a back arrow, the centred title and actions at the end.
Item {
    id: header
    property string title
    default property alias actions: actionRow.data
    signal back

    implicitHeight: 56
    width: parent ? parent.width : implicitWidth

    ToolButton {
        objectName: "pageBackButton"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        contentItem: AppIcon {
            name: "arrow_back"
            color: AppTheme.colors.textOnSurface
        }
        onClicked: header.back()
    }
    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * Math.max(actionRow.width, 56) - 16)
        text: header.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: AppTheme.colors.textOnSurface
    }
    RowLayout {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
    }
}
