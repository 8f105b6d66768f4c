import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// A detail pane without a selected item: an icon in a circle, a title and a message.
Item {
    id: empty
    property string icon
    property string title
    property string message
    // Names the texts for tests; a list pane's empty state is told apart from the detail's.
    property string namePrefix: "emptyState"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 400)
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 80
            height: 80
            radius: 40
            color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0.4, 1, 0.08)
            AppIcon {
                anchors.centerIn: parent
                name: empty.icon
                size: 36
                color: AppTheme.colors.brand
            }
        }
        Label {
            objectName: empty.namePrefix + "Title"
            Layout.alignment: Qt.AlignHCenter
            text: empty.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            color: AppTheme.colors.textOnSurface
        }
        Label {
            objectName: empty.namePrefix + "Message"
            Layout.fillWidth: true
            text: empty.message === "" ? " " : empty.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: AppTheme.colors.textOnSurfaceVariant
        }
    }
}
