import QtQuick
import Olvex.CallScreens
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// The conference banner, shown only while a conference room is set.
Rectangle {
    id: bar

    property string title
    signal addParticipant

    objectName: "conferenceBar"
    radius: 12
    color: AppTheme.colors.primaryContainer
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors {
            fill: parent
            leftMargin: 12
            rightMargin: 4
        }
        spacing: 8
        AppIcon {
            name: "groups"
            size: 20
            color: AppTheme.colors.textOnSurface
        }
        Text {
            objectName: "conferenceTitle"
            Layout.fillWidth: true
            text: bar.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: AppTheme.colors.textOnSurface
        }
        ToolButton {
            objectName: "conferenceAdd"
            ToolTip.text: "Add Participant"
            ToolTip.visible: hovered
            contentItem: AppIcon {
                name: "person_add"
                size: 20
                color: AppTheme.colors.textOnSurface
            }
            onClicked: bar.addParticipant()
        }
    }
}
