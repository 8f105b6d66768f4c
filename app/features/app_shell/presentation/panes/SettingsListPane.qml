import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.AppShell

// The settings section's menu; its pages are the routed pages of the detail pane.
ListPane {
    id: pane
    property string path

    SettingsPaneModel {
        id: entries
        path: pane.path
    }
    model: entries

    header: PaneHeader {
        title: "Settings"
    }

    delegate: PaneRow {
        objectName: "settingsEntry_" + model.label
        height: 56
        title: model.label
        iconName: model.icon
        selected: model.selected
        onClicked: entries.open(index)
    }
}
