import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Phone
import Olvex.AppShell

// One contact's card: call, and the phone and e-mail to copy.
Item {
    id: pane
    property int contactId

    function showMessageBar(text) {
        messageBar.show(text);
    }

    ContactCardModel {
        id: card
        contactId: pane.contactId
    }
    TelephoneDialer {
        id: dialer
    }

    AppSpinner {
        anchors.centerIn: parent
        visible: card.view === "loading"
    }
    PaneError {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 400)
        visible: card.view === "error"
        text: card.errorText
        onRetry: card.retry()
    }

    DetailColumn {
        anchors.fill: parent
        visible: card.view === "card"

        // The call button goes below when the name would have no room beside it.
        GridLayout {
            Layout.fillWidth: true
            columns: width >= 360 ? 3 : 2
            columnSpacing: 16
            rowSpacing: 12
            Rectangle {
                implicitWidth: 80
                implicitHeight: 80
                radius: 40
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: AppTheme.colors.brand
                    }
                    GradientStop {
                        position: 1
                        color: AppTheme.colors.secondary
                    }
                }
                Label {
                    anchors.centerIn: parent
                    text: card.initials
                    textFormat: Text.PlainText
                    color: "white"
                    font.bold: true
                    font.pixelSize: 24
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "contactName"
                    Layout.fillWidth: true
                    text: card.name
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 26
                    font.weight: Font.ExtraBold
                    color: AppTheme.colors.textOnSurface
                }
                Label {
                    objectName: "contactCompany"
                    visible: card.company.length > 0
                    Layout.fillWidth: true
                    text: card.company
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: AppTheme.colors.textOnSurfaceVariant
                }
            }
            AppButton {
                objectName: "contactCallButton"
                text: "Call"
                icon.name: "phone"
                onClicked: dialer.call(card.phone, pane)
            }
        }

        InfoCard {
            Layout.fillWidth: true
            title: "Contact Information"
            InfoRow {
                label: "Phone"
                value: card.phone
                copyable: true
                onCopy: card.copy(card.phone)
            }
            InfoRow {
                visible: card.hasEmail
                label: "Email"
                value: card.email
                copyable: true
                onCopy: card.copy(card.email)
            }
        }
    }

    MessageBar {
        id: messageBar
    }
}
