import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.AppShell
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
                width: 1; height: parent.height
                color: AppTheme.colors.outlineVariant
            }

            Loader {
                anchors.fill: parent
                anchors.rightMargin: 1
                sourceComponent: workspace.section === "phone" ? historyPanel : listPlaceholder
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
            onKeyChanged: { active = false; active = true }
            sourceComponent: workspace.section === "phone" ? phoneDetail
                           : workspace.showsRoutedChild ? routedChild : emptyDetail
        }
    }

    Component {
        id: historyPanel
        // Holds the place of the call-history panel until it is built; a pick will call
        // workspace.seedPhoneDialer(number).
        PanePlaceholder {
            objectName: "callHistoryPanelPlaceholder"
            title: "Calls"
            message: "Call history and voicemail will appear here."
        }
    }

    Component {
        id: listPlaceholder
        PanePlaceholder {
            objectName: "sectionListPlaceholder"
            title: workspace.section.charAt(0).toUpperCase() + workspace.section.slice(1)
            message: "This list is not available yet."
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
        }
    }

    Component {
        id: emptyDetail
        DesktopEmptyState {
            icon: workspace.emptyIcon
            title: workspace.emptyTitle
            message: workspace.emptyMessage
        }
    }
}
