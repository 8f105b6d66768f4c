import QtQuick
import QtQuick.Layouts
import Olvex.Core
import Olvex.Shared

// The strip that says why calls cannot be made yet; nothing at all while registered.
Rectangle {
    id: banner

    property int status: SipConnectionStatus.Disconnected
    property string errorMessage

    // The refresh icon was tapped: connect now rather than at the next retry.
    signal refreshRequested

    readonly property bool shown: status !== SipConnectionStatus.Registered
    readonly property color statusColor: {
        switch (status) {
        case SipConnectionStatus.Connecting:
        case SipConnectionStatus.Connected:
            return AppTheme.colors.statusPending;
        case SipConnectionStatus.Error:
            return AppTheme.colors.error;
        default:
            return AppTheme.colors.statusOffline;
        }
    }
    readonly property string statusText: {
        switch (status) {
        case SipConnectionStatus.Connecting:
            return "Connecting...";
        case SipConnectionStatus.Connected:
            return "Connected";
        case SipConnectionStatus.Error:
            return "Error";
        case SipConnectionStatus.Registered:
            return "";
        default:
            return "Disconnected";
        }
    }
    readonly property bool offline: status === SipConnectionStatus.Disconnected || status === SipConnectionStatus.Error

    visible: shown
    implicitWidth: shown ? row.implicitWidth + 32 : 0
    implicitHeight: shown ? row.implicitHeight + 24 : 0
    color: AppTheme.withAlpha(statusColor, 0.1)

    RowLayout {
        id: row
        visible: banner.shown
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        AppIcon {
            objectName: "statusIcon"
            name: banner.offline ? "cloud_off" : "cloud_sync"
            size: 20
            color: banner.statusColor
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                objectName: "statusText"
                text: banner.statusText
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: banner.statusColor
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            Text {
                objectName: "errorMessage"
                visible: banner.errorMessage.length > 0
                text: banner.errorMessage
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: AppTheme.withAlpha(banner.statusColor, 0.8)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        AppSpinner {
            objectName: "spinner"
            visible: banner.status === SipConnectionStatus.Connecting
            size: 16
            strokeWidth: 2
            color: banner.statusColor
            trackColor: "transparent"
        }
        AppIcon {
            objectName: "refreshIcon"
            visible: banner.offline
            name: "refresh"
            size: 20
            color: banner.statusColor

            TapHandler {
                onTapped: banner.refreshRequested()
            }
        }
    }
}
