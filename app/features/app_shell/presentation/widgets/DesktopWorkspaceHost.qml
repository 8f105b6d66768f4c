import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.AppShell
import Olvex.CallHistory
import Olvex.Core
import Olvex.Shared

// The two panes of the workspace for the shell's location: the section's list, and a detail
// that is the routed page, a view of its own or an empty state. The detail is built afresh
// whenever its key changes.
Item {
    id: host

    property var route
    property string location
    property var pathParameters: ({})

    WorkspaceHostModel {
        id: workspace
        path: host.location
        pathParameters: host.pathParameters
        availableWidth: host.width
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "workspaceListPane"
            visible: workspace.listVisible
            Layout.preferredWidth: workspace.listWidth
            Layout.fillWidth: !workspace.detailVisible
            Layout.fillHeight: true
            color: AppTheme.isDark ? Qt.rgba(1, 1, 1, 0.02) : Qt.rgba(0, 0, 0, 0.015)

            Rectangle {
                visible: workspace.detailVisible
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: AppTheme.colors.outlineVariant
            }

            Loader {
                anchors.fill: parent
                anchors.rightMargin: 1
                sourceComponent: workspace.section === "phone" ? historyPanel : sectionList
            }
        }

        Loader {
            id: detail
            objectName: "workspaceDetail"
            visible: workspace.detailVisible
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A new key builds a new detail subtree; the same key keeps the one there is.
            property string key: workspace.detailKey
            onKeyChanged: {
                active = false;
                active = true;
            }
            sourceComponent: workspace.section === "phone" ? phoneDetail : workspace.showsRoutedChild ? routedChild : emptyDetail
        }
    }

    Component {
        id: historyPanel
        DesktopCallHistoryPanel {
            width: workspace.listWidth
            onCallSelected: number => workspace.seedPhoneDialer(number)
        }
    }

    Component {
        id: sectionList
        Loader {
            sourceComponent: ({
                    "messages": messagesList,
                    "contacts": contactsList,
                    "recents": recentsList,
                    "voicemail": voicemailList,
                    "settings": settingsList
                })[workspace.section]
        }
    }
    Component {
        id: messagesList
        MessagesListPane {
            selectedId: workspace.selectedId
        }
    }
    Component {
        id: contactsList
        ContactsListPane {
            selectedId: workspace.selectedId
        }
    }
    Component {
        id: recentsList
        RecentsListPane {
            selectedId: workspace.selectedId
        }
    }
    Component {
        id: voicemailList
        VoicemailListPane {
            selectedId: workspace.selectedId
        }
    }
    Component {
        id: settingsList
        SettingsListPane {
            path: host.location
        }
    }

    Component {
        id: phoneDetail
        DesktopDialerCardPane {
            seed: workspace.phoneSeed
            seedSequence: workspace.phoneSeedSequence
        }
    }

    Component {
        id: routedChild
        RouterView {
            objectName: "workspaceRoutedChild"
            pages: host.route ? host.route.pages : null
            // Not the page of a section that shows none here (Contacts, left to from a timeline).
            accepts: path => workspace.routesToDetail(path)
        }
    }

    Component {
        id: emptyDetail
        Loader {
            sourceComponent: workspace.selectedId === undefined ? noSelection : ({
                    "contacts": contactDetail,
                    "recents": callDetail,
                    "voicemail": voicemailDetail
                })[workspace.section]
        }
    }
    Component {
        id: contactDetail
        ContactDetailPane {
            contactId: workspace.selectedId ?? 0
        }
    }
    Component {
        id: callDetail
        CallDetailPane {
            callId: workspace.selectedId ?? 0
        }
    }
    Component {
        id: voicemailDetail
        VoicemailDetailPane {
            voicemailId: workspace.selectedId ?? 0
        }
    }
    Component {
        id: noSelection
        DesktopEmptyState {
            icon: workspace.emptyIcon
            title: workspace.emptyTitle
            message: workspace.emptyMessage
        }
    }
}
