import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared

// One call in large form: who, the number, call back, and its contact.
AppSheet {
    id: sheet
    property var detail: ({})
    signal callBack(string number)
    // The contact button: the detail's contact to show, or its caller to add.
    signal contactRequested(var detail)

    function show(d) {
        detail = d;
        open();
    }

    ColumnLayout {
        width: parent.width
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 90
            implicitHeight: 90
            radius: 45
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: AppTheme.colors.callAvatarGradientStart
                }
                GradientStop {
                    position: 1
                    color: AppTheme.colors.callAvatarGradientEnd
                }
            }
            Text {
                objectName: "detailInitial"
                anchors.centerIn: parent
                text: sheet.detail.initial || "?"
                textFormat: Text.PlainText
                font.pixelSize: 36
                font.weight: Font.Bold
                color: "white"
            }
        }
        Text {
            objectName: "detailName"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.detail.displayName || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 24
            font.weight: Font.Bold
            color: AppTheme.colors.textOnSurface
        }
        Text {
            objectName: "detailNumber"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.detail.number || ""
            textFormat: Text.PlainText
            color: AppTheme.colors.textOnSurfaceVariant
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 32
            Repeater {
                model: ListModel {
                    ListElement {
                        key: "Call"
                        icon: "phone"
                    }
                    ListElement {
                        key: "Message"
                        icon: "message"
                    }
                    ListElement {
                        key: "Video"
                        icon: "videocam"
                    }
                }
                ColumnLayout {
                    required property string key
                    required property string icon
                    readonly property color tint: key === "Call" ? AppTheme.colors.actionCall : key === "Message" ? AppTheme.colors.actionMessage : AppTheme.colors.actionVideo
                    RoundButton {
                        objectName: "detail" + key
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 54
                        implicitHeight: 54
                        background: Rectangle {
                            radius: 27
                            color: Qt.alpha(tint, 0.12)
                            border.color: Qt.alpha(tint, 0.2)
                        }
                        contentItem: AppIcon {
                            name: icon
                            color: tint
                        }
                        onClicked: {
                            if (key === "Call") {
                                sheet.close();
                                sheet.callBack(sheet.detail.effectiveNumber);
                            } else if (key === "Message")
                                sheet.close();
                        }
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: key
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: AppTheme.colors.textOnSurface
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.margins: 16
            implicitHeight: rows.implicitHeight + 16
            radius: 20
            color: Qt.alpha(AppTheme.colors.textOnSurface, 0.05)
            ColumnLayout {
                id: rows
                anchors {
                    left: parent.left
                    right: parent.right
                    top: parent.top
                    margins: 8
                }
                DetailRow {
                    objectName: "detailDirection"
                    icon: sheet.detail.kindIcon || ""
                    text: sheet.detail.directionText || ""
                    tint: sheet.detail.kindColor || AppTheme.colors.textOnSurfaceVariant
                }
                AppDivider {
                    Layout.fillWidth: true
                }
                DetailRow {
                    objectName: "detailTime"
                    icon: "schedule"
                    text: sheet.detail.timeText || ""
                }
                AppDivider {
                    Layout.fillWidth: true
                    visible: !!sheet.detail.durationText
                }
                DetailRow {
                    objectName: "detailDuration"
                    visible: !!sheet.detail.durationText
                    icon: "timer"
                    text: sheet.detail.durationText || ""
                }
            }
        }
        AppButton {
            objectName: "detailContactButton"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: sheet.detail.contactAction || ""
            onClicked: {
                const d = sheet.detail;
                sheet.close();
                sheet.contactRequested(d);
            }
        }
    }
    component DetailRow: RowLayout {
        property string icon
        property string text
        property color tint: AppTheme.colors.textOnSurfaceVariant
        Layout.fillWidth: true
        Layout.margins: 8
        spacing: 12
        AppIcon {
            name: parent.icon
            color: parent.tint
        }
        Text {
            Layout.fillWidth: true
            text: parent.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.colors.textOnSurface
        }
    }
}
