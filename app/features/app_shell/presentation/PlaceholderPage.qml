import QtQuick
import QtQuick.Controls
import Olvex.Shared

// Stands in for a section's screen until that section is built: the route's title.
Page {
    property var route

    background: Rectangle { color: AppTheme.colors.pageBackground }

    Label {
        objectName: "placeholderTitle"
        anchors.centerIn: parent
        text: route ? route.title : ""
        textFormat: Text.PlainText
        font.pixelSize: 24
        color: AppTheme.colors.textOnSurface
    }
}
