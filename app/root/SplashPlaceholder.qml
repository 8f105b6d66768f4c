import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// Shown until the router provides the routed content.
Item {
    Label {
        anchors.centerIn: parent
        text: "Olvex"
        font.pixelSize: 32
        font.weight: Font.DemiBold
        color: AppTheme.colors.primary
    }
}
