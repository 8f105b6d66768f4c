import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared

// Asks for the search of the "All" tab. Enter searches with the text as typed, "Search" with
// it trimmed, "Clear" with nothing.
AppSheet {
    id: sheet
    objectName: "searchSheet"

    property string initialText
    property Item context
    signal searched(string text)

    onClosed: destroy()
    onOpened: field.forceActiveFocus()

    function search(text) {
        sheet.searched(text);
        sheet.close();
    }

    ColumnLayout {
        width: parent.width - 48
        x: 24
        spacing: 12
        AppTextField {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            label: "Search contacts"
            text: sheet.initialText
            leftPadding: 48
            rightPadding: 48
            onAccepted: sheet.search(text)
            AppIcon {
                name: "search"
                x: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            ToolButton {
                objectName: "searchFieldClear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                contentItem: AppIcon {
                    name: "close"
                }
                onClicked: field.clear()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppOutlinedButton {
                objectName: "searchClear"
                text: "Clear"
                Layout.fillWidth: true
                onClicked: sheet.search("")
            }
            AppButton {
                objectName: "searchGo"
                text: "Search"
                Layout.fillWidth: true
                onClicked: sheet.search(field.text.trim())
            }
        }
    }
}
