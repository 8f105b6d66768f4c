import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.AppShell

// The voicemail section's list: the voicemails the shared state holds.
ListPane {
    id: pane
    property var selectedId

    VoicemailPaneModel {
        id: voicemails
        selectedId: pane.selectedId
    }
    Component.onCompleted: Qt.callLater(voicemails.start)

    model: voicemails
    view: voicemails.view
    errorText: voicemails.errorText
    onRetry: voicemails.retry()

    header: PaneHeader {
        title: "Voicemail"
        subtitle: "Audio messages"
    }

    delegate: PaneRow {
        objectName: "voicemailRow_" + model.voicemailId
        title: model.name
        subtitle: model.timeAgo
        selected: model.selected
        iconName: model.isRead ? "voicemail" : "markunread_mailbox"
        iconColor: model.isRead ? AppTheme.colors.readVoicemailIcon : AppTheme.colors.brand
        titleWeight: model.isRead ? Font.Medium : Font.Bold
        onClicked: voicemails.open(index)
        trailing: Rectangle {
            objectName: "unreadDot"
            visible: !model.isRead
            width: 10
            height: 10
            radius: 5
            color: AppTheme.colors.unreadMark
        }
    }
}
