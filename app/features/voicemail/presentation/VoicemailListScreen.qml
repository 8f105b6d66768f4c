import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Voicemail

// The voicemail list: all or unread, one row open at a time with its player, paging as the
// list scrolls. Hosts that can call handle `callRequested`; on its own route nobody does.
Item {
    id: screen
    property var route
    signal callRequested(string number)
    // The rows are built once the list is first shown: behind another tab they would only add to
    // the build of the window that holds it. The voicemails load at once all the same.
    property bool shown: false

    VoicemailListModel {
        id: voicemails
    }
    onVisibleChanged: shown = shown || visible
    Component.onCompleted: {
        shown = shown || visible;
        Qt.callLater(voicemails.load);
    }

    MessageBar {
        id: messageBar
    }
    Connections {
        target: voicemails
        function onDeleted(message) {
            messageBar.show(message);
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Row {
            Layout.margins: 12
            spacing: 8
            AppChip {
                objectName: "voicemailFilterAll"
                text: "All"
                checked: voicemails.filter === 0
                onClicked: {
                    checked = Qt.binding(() => voicemails.filter === 0);
                    voicemails.setFilter(0);
                }
            }
            AppChip {
                objectName: "voicemailFilterUnread"
                text: voicemails.unreadFilterText
                checked: voicemails.filter === 1
                onClicked: {
                    checked = Qt.binding(() => voicemails.filter === 1);
                    voicemails.setFilter(1);
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            AppSpinner {
                anchors.centerIn: parent
                visible: voicemails.view === "loading"
            }

            ColumnLayout {
                objectName: "voicemailError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 360)
                visible: voicemails.view === "error"
                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "error_outline"
                    size: 48
                    color: AppTheme.colors.error
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Failed to load voicemails"
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: AppTheme.colors.textOnSurface
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: voicemails.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: AppTheme.colors.textOnSurfaceVariant
                }
                AppButton {
                    objectName: "voicemailRetry"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Retry"
                    onClicked: voicemails.refresh()
                }
            }

            ColumnLayout {
                objectName: "voicemailEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 360)
                visible: voicemails.view === "empty"
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 88
                    implicitHeight: 88
                    radius: 44
                    color: Qt.alpha(AppTheme.colors.primary, 0.1)
                    AppIcon {
                        anchors.centerIn: parent
                        name: "voicemail"
                        size: 44
                        color: AppTheme.colors.primary
                    }
                }
                Text {
                    objectName: "voicemailEmptyTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: voicemails.emptyTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: AppTheme.colors.textOnSurface
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: voicemails.emptyMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: AppTheme.colors.textOnSurfaceVariant
                }
                AppTextButton {
                    objectName: "voicemailEmptyRefresh"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Refresh"
                    onClicked: voicemails.refresh()
                }
            }

            ListView {
                id: list
                objectName: "voicemailList"
                anchors.fill: parent
                clip: true
                visible: voicemails.view === "list"
                model: screen.shown ? voicemails : null
                boundsBehavior: Flickable.DragOverBounds
                onContentYChanged: if (contentHeight > height && contentY + height >= contentHeight - 200)
                    voicemails.nearEnd()
                onDragEnded: if (contentY < -64)
                    voicemails.refresh()

                delegate: Column {
                    id: row
                    required property int index
                    required property var model
                    width: ListView.view.width
                    VoicemailTile {
                        objectName: "voicemail_" + row.model.voicemailId
                        width: row.width
                        isRead: row.model.isRead
                        displayName: row.model.displayName
                        shortDuration: row.model.shortDuration
                        timeAgo: row.model.timeAgo
                        hasTranscription: row.model.hasTranscription
                        callerNumber: row.model.callerNumber
                        onTapped: voicemails.toggleExpanded(row.index)
                        onCallBack: screen.callRequested(row.model.callerNumber)
                        onMarkRead: voicemails.markAsRead(row.index)
                        onMarkUnread: voicemails.markAsUnread(row.index)
                        onDeleteNow: voicemails.remove(row.model.voicemailId)
                        onDeleteAsked: {
                            const dialog = confirm.get();
                            dialog.voicemailId = row.model.voicemailId;
                            dialog.tile = this;
                            dialog.open();
                        }
                    }
                    Loader {
                        width: row.width
                        active: row.model.expanded
                        visible: active
                        // The opened player is brought into view, also in a short window.
                        onLoaded: Qt.callLater(() => list.positionViewAtIndex(row.index, ListView.Contain))
                        sourceComponent: Item {
                            implicitHeight: player.implicitHeight + 12
                            VoicemailAudioPlayer {
                                id: player
                                objectName: "voicemailPlayer"
                                anchors {
                                    left: parent.left
                                    right: parent.right
                                    top: parent.top
                                    leftMargin: 16
                                    rightMargin: 16
                                }
                                voicemailId: row.model.voicemailId
                                transcription: row.model.transcription
                                hasTranscription: row.model.hasTranscription
                            }
                        }
                    }
                    AppDivider {
                        visible: !row.model.isLast
                        x: 72
                        width: row.width - 72
                    }
                }

                footer: Item {
                    width: list.width
                    height: voicemails.trailing === "none" ? 0 : 56
                    AppSpinner {
                        anchors.centerIn: parent
                        size: 24
                        visible: voicemails.trailing === "progress"
                    }
                    AppTextButton {
                        objectName: "voicemailLoadMoreRetry"
                        anchors.centerIn: parent
                        visible: voicemails.trailing === "retry"
                        text: "Retry"
                        onClicked: voicemails.retryMore()
                    }
                }
            }
        }
    }

    LazyPopup {
        id: confirm
        sourceComponent: AppDialog {
            // Taken when the user asks: the list may change while the dialog is open.
            property var voicemailId
            property var tile
            title: "Delete Voicemail"
            Text {
                text: "Are you sure you want to delete this voicemail?"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AppTheme.colors.textOnSurface
            }
            footer: DialogButtonBox {
                Button {
                    text: "Cancel"
                    flat: true
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                }
                Button {
                    objectName: "confirmDelete"
                    text: "Delete"
                    flat: true
                    Material.foreground: AppTheme.colors.error
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                }
            }
            onAccepted: voicemails.remove(voicemailId)
            onClosed: if (tile)
                tile.swipe.close()
        }
    }
}
