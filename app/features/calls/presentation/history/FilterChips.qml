import QtQuick
import Olvex.Shared
import Olvex.CallHistory

// The kind filter chips of a history model, one selected.
Row {
    id: root
    property CallHistoryModel model
    property string namePrefix: "filter"
    spacing: 8
    Repeater {
        model: root.model.filters
        AppChip {
            required property int index
            required property string label
            required property bool selected
            objectName: root.namePrefix + label
            text: label
            checked: selected
            // The chip toggles itself on a click: hand the state back to the model.
            onClicked: {
                checked = Qt.binding(() => selected);
                root.model.filter = index;
            }
        }
    }
}
