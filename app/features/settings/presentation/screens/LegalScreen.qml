import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Settings
import Olvex.SettingsScreens

// One legal text of the service, fetched without authorisation, with a way to the web copy.
Page {
    id: page
    property alias kind: legal.kind
    signal back

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    LegalPageModel {
        id: legal
    }

    header: PageHeader {
        title: legal.title
        onBack: page.back()
        ToolButton {
            objectName: "openInBrowserButton"
            ToolTip.text: "Open in browser"
            ToolTip.visible: hovered
            contentItem: AppIcon {
                name: "open_in_new"
                color: AppTheme.colors.textOnSurface
            }
            onClicked: legal.openInBrowser()
        }
    }

    AppSpinner {
        objectName: "legalSpinner"
        anchors.centerIn: parent
        visible: legal.loading
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: !legal.loading && legal.error.length > 0
        spacing: 12
        AppIcon {
            name: "cloud_off"
            size: 64
            color: AppTheme.colors.textOnSurfaceVariant
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "legalError"
            text: legal.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 15
            color: AppTheme.colors.textOnSurface
            Layout.fillWidth: true
        }
        AppButton {
            text: "Open in Browser"
            onClicked: legal.openInBrowser()
            Layout.alignment: Qt.AlignHCenter
        }
        AppTextButton {
            objectName: "legalRetryButton"
            text: "Retry"
            onClicked: legal.retry()
            Layout.alignment: Qt.AlignHCenter
        }
    }

    Flickable {
        anchors.fill: parent
        visible: !legal.loading && legal.error.length === 0
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
        }
        Column {
            id: content
            x: 24
            y: 16
            width: Math.min(parent.width - 48, 760)
            spacing: 8
            Text {
                text: "Olvex"
                textFormat: Text.PlainText
                font.pixelSize: 28
                font.weight: Font.Bold
                color: AppTheme.colors.textOnSurface
            }
            Text {
                objectName: "legalUpdatedAt"
                visible: legal.updatedAt.length > 0
                text: "Last Updated: " + legal.updatedAt
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: AppTheme.colors.textOnSurfaceVariant
            }
            Repeater {
                model: legal
                delegate: Column {
                    required property string title
                    required property string content
                    width: parent.width
                    topPadding: 14
                    spacing: 6
                    Text {
                        objectName: "legalSectionTitle"
                        width: parent.width
                        text: title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        color: AppTheme.colors.textOnSurface
                    }
                    Text {
                        objectName: "legalSectionContent"
                        width: parent.width
                        text: content
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 15
                        lineHeight: 1.6
                        color: AppTheme.colors.textOnSurface
                    }
                }
            }
        }
    }
}
