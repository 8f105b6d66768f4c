import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.MessagingScreens

// The send-from line, the pending attachments, and the text with attach and send.
Rectangle {
    id: composer
    property TimelineScreenModel timeline
    property alias text: field.text
    signal attach

    implicitHeight: column.implicitHeight + 16
    color: AppTheme.colors.surface

    Rectangle {
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
        }
        height: 1
        color: AppTheme.colors.outlineVariant
    }

    ColumnLayout {
        id: column
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            margins: 8
        }
        spacing: 6

        MessagingSendFromSelector {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
        }

        AttachmentPreview {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            attachments: composer.timeline.attachments
            onRemove: function (index) {
                composer.timeline.removeAttachment(index);
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            RoundButton {
                objectName: "attachButton"
                flat: true
                contentItem: AppIcon {
                    name: "attach_file"
                    color: AppTheme.colors.primary
                }
                onClicked: composer.attach()
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(field.implicitHeight, 5 * 20 + 24)
                TextArea {
                    id: field
                    objectName: "composerField"
                    placeholderText: composer.timeline.hint
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 15
                    inputMethodHints: Qt.ImhNone
                    Keys.onReturnPressed: function (event) {
                        if (event.modifiers & Qt.ShiftModifier)
                            event.accepted = false;
                        else
                            sendButton.clicked();
                    }
                }
            }
            RoundButton {
                id: sendButton
                objectName: "sendButton"
                implicitWidth: 44
                implicitHeight: 44
                enabled: !composer.timeline.isSending
                background: Rectangle {
                    radius: 22
                    color: AppTheme.colors.primary
                    opacity: sendButton.enabled ? 1 : 0.7
                }
                contentItem: Item {
                    AppIcon {
                        anchors.centerIn: parent
                        visible: !composer.timeline.isSending
                        name: "arrow_upward"
                        color: AppTheme.colors.textOnPrimary
                    }
                    AppSpinner {
                        anchors.centerIn: parent
                        visible: composer.timeline.isSending
                        size: 18
                        strokeWidth: 2
                        color: AppTheme.colors.textOnPrimary
                        trackColor: "transparent"
                    }
                }
                onClicked: if (composer.timeline.send(field.text))
                    field.clear()
            }
        }
    }
}
