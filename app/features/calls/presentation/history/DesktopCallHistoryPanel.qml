import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Voicemail
import Olvex.CallHistory

// The narrow recent-calls column beside a dialler: Calls (all or missed) and Voicemail. A
// row hands its number to the host through `callSelected`; the panel never calls itself.
Rectangle {
    id: panel
    signal callSelected(string number)
    implicitWidth: 340
    color: AppTheme.colors.surface

    CallHistoryModel {
        id: calls
        panel: true
    }
    Component.onCompleted: Qt.callLater(calls.load)

    Rectangle {
        anchors {
            top: parent.top
            bottom: parent.bottom
            right: parent.right
        }
        width: 1
        color: AppTheme.colors.outlineVariant
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.rightMargin: 1
        spacing: 0
        TabBar {
            id: tabs
            Layout.fillWidth: true
            TabButton {
                objectName: "panelCallsTab"
                text: "Calls"
            }
            TabButton {
                objectName: "panelVoicemailTab"
                text: "Voicemail"
            }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex
            ColumnLayout {
                spacing: 0
                FilterChips {
                    Layout.margins: 8
                    model: calls
                    namePrefix: "panelFilter"
                }
                AppDivider {
                    Layout.fillWidth: true
                }
                HistoryList {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    panel: true
                    model: calls
                    onOpened: row => panel.callSelected(calls.detail(row).effectiveNumber)
                    onCallPressed: number => panel.callSelected(number)
                    onLongPressed: row => {
                        const sheet = optionsSheet.get();
                        sheet.detail = calls.detail(row);
                        sheet.open();
                    }
                }
            }
            VoicemailListScreen {
                onCallRequested: number => panel.callSelected(number)
            }
        }
    }

    MessageBar {
        id: messageBar
    }
    LazyPopup {
        id: addContact
        sourceComponent: AddToContactsSheet {
            onSaved: messageBar.show("Contact added successfully")
        }
    }

    LazyPopup {
        id: optionsSheet
        sourceComponent: AppSheet {
            id: options
            property var detail: ({})
            ColumnLayout {
                width: parent.width
                RowLayout {
                    Layout.margins: 16
                    spacing: 12
                    Rectangle {
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: 20
                        color: AppTheme.colors.primaryContainer
                        Text {
                            anchors.centerIn: parent
                            text: (options.detail.rowName || "").length > 0 ? options.detail.rowName.charAt(0).toUpperCase() : "?"
                            textFormat: Text.PlainText
                            color: AppTheme.colors.textOnSurface
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "optionsName"
                            Layout.fillWidth: true
                            text: options.detail.rowName || ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 17
                            color: AppTheme.colors.textOnSurface
                        }
                        Text {
                            Layout.fillWidth: true
                            text: options.detail.effectiveNumber || ""
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: AppTheme.colors.textOnSurfaceVariant
                        }
                    }
                }
                AppDivider {
                    Layout.fillWidth: true
                }
                Option {
                    objectName: "optionCall"
                    symbol: "phone"
                    text: "Call"
                    onClicked: {
                        options.close();
                        panel.callSelected(options.detail.effectiveNumber);
                    }
                }
                Option {
                    objectName: "optionMessage"
                    symbol: "message"
                    text: "Send message"
                    onClicked: options.close()
                }
                Option {
                    objectName: "optionViewContact"
                    visible: !!options.detail.hasContact
                    symbol: "person"
                    text: "View contact"
                    onClicked: options.close()
                }
                Option {
                    objectName: "optionAddContact"
                    visible: !options.detail.hasContact
                    symbol: "person_add"
                    text: "Add to Contacts"
                    onClicked: {
                        options.close();
                        addContact.get().show(options.detail.contactName, options.detail.effectiveNumber);
                    }
                }
            }
        }
    }
    component Option: ItemDelegate {
        property string symbol
        Layout.fillWidth: true
        contentItem: RowLayout {
            spacing: 16
            AppIcon {
                name: parent.parent.symbol
                color: AppTheme.colors.textOnSurfaceVariant
            }
            Text {
                Layout.fillWidth: true
                text: parent.parent.text
                textFormat: Text.PlainText
                color: AppTheme.colors.textOnSurface
            }
        }
    }
}
