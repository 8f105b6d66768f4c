import QtQuick
import QtQuick.Controls
import Olvex.Shared

// A 54 wide ring with an icon and a label below it.
Column {
    id: action
    property string iconName
    property string label
    property color tint
    property alias button: circle
    signal clicked
    spacing: 6

    AbstractButton {
        id: circle
        objectName: action.objectName.length > 0 ? action.objectName + "Button" : ""
        anchors.horizontalCenter: parent.horizontalCenter
        width: 54
        height: 54
        onClicked: action.clicked()
        background: Rectangle {
            radius: width / 2
            color: AppTheme.withAlpha(action.tint, circle.down ? 0.25 : 0.12)
            border.width: 1
            border.color: AppTheme.withAlpha(action.tint, circle.enabled ? 0.5 : 0.2)
        }
        contentItem: AppIcon {
            name: action.iconName
            size: 24
            color: action.tint
            opacity: circle.enabled ? 1 : 0.4
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: action.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: AppTheme.colors.textOnSurface
    }
}
