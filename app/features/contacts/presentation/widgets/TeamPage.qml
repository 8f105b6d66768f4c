import QtQuick
import QtQuick.Controls
import Olvex.Shared
import Olvex.Contacts

// The "Extensions" tab: the online count and the colleagues with their presence.
Item {
    id: page
    signal memberTapped(var member)

    TeamListModel {
        id: team
    }

    Text {
        id: header
        objectName: "teamHeader"
        visible: teamList.count > 0
        x: 16
        y: 12
        width: parent.width - 32
        text: team.headerText
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: AppTheme.colors.textOnSurfaceVariant
    }
    ListView {
        id: teamList
        objectName: "teamList"
        anchors.fill: parent
        anchors.topMargin: header.visible ? header.height + 20 : 0
        model: team
        visible: count > 0
        clip: true
        onDragEnded: if (contentY < -64)
            team.refresh()
        delegate: TeamMemberRow {
            onClicked: page.memberTapped(team.memberAt(index))
            onCallClicked: ContactActions.startCall(extension, page)
            onMessageClicked: ContactActions.startMessage(extension, page)
            AppDivider {
                anchors.bottom: parent.bottom
                x: 72
                width: parent.width - 88
            }
        }
    }
    StateView {
        anchors.fill: parent
        loading: team.loading
        errorText: team.errorText
        empty: team.isEmpty
        icon: "business"
        title: "No extensions"
        subtitle: "No other team members found in your company"
        onRetry: team.refresh()
    }
}
