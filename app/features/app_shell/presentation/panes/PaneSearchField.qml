import QtQuick
import QtQuick.Controls
import Olvex.Shared

// The search field of a list pane; every change hands the whole text on.
Rectangle {
    id: search
    property alias hint: field.placeholderText
    property alias text: field.text
    signal edited(string text)

    implicitHeight: 40
    radius: 12
    color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)

    AppIcon {
        id: icon
        anchors {
            left: parent.left
            leftMargin: 12
            verticalCenter: parent.verticalCenter
        }
        name: "search"
        size: 18
    }
    TextField {
        id: field
        objectName: "paneSearchField"
        anchors {
            left: icon.right
            leftMargin: 8
            right: parent.right
            rightMargin: 8
            verticalCenter: parent.verticalCenter
        }
        background: null
        topPadding: 0
        bottomPadding: 0
        font.pixelSize: 13
        color: AppTheme.colors.textOnSurface
        placeholderTextColor: AppTheme.colors.textOnSurfaceVariant
        selectByMouse: true
        onTextEdited: search.edited(text)
    }
}
