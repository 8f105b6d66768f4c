import QtQuick
import Olvex.Core
import Olvex.Shared

// Four bottom-aligned bars; how many are lit and their colour follow the telephony status.
Row {
    id: indicator

    property int status: SipConnectionStatus.Disconnected
    // Height of the tallest bar.
    property real size: 18

    readonly property int litBars: {
        switch (status) {
        case SipConnectionStatus.Connecting:
            return 1;
        case SipConnectionStatus.Connected:
            return 2;
        case SipConnectionStatus.Registered:
            return 4;
        default:
            return 0;
        }
    }
    readonly property color barColor: {
        switch (status) {
        case SipConnectionStatus.Connecting:
        case SipConnectionStatus.Connected:
            return AppTheme.colors.signalConnecting;
        case SipConnectionStatus.Registered:
            return AppTheme.colors.signalRegistered;
        case SipConnectionStatus.Error:
            return AppTheme.colors.signalError;
        default:
            return AppTheme.colors.signalNone;
        }
    }

    spacing: 0

    Repeater {
        model: 4
        Item {
            id: slot
            required property int index
            width: 6
            height: indicator.size
            Rectangle {
                objectName: "bar" + slot.index
                x: 1
                width: 4
                height: indicator.size * (0.4 + 0.2 * slot.index)
                anchors.bottom: slot.bottom
                radius: 1
                color: slot.index < indicator.litBars ? indicator.barColor : AppTheme.withAlpha(indicator.barColor, 0.2)
            }
        }
    }
}
