import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvex.Shared
import Olvex.MessagingScreens

// A dropdown over the user's lines; the model decides which line shows and what a choice does.
ComboBox {
    id: box
    property PhoneLineSelectorModel lines

    model: lines
    textRole: "label"
    valueRole: "lineId"
    currentIndex: lines ? lines.currentIndex : -1
    onActivated: function (index) {
        lines.choose(index);
    }
    font.pixelSize: 14
    Material.background: AppTheme.colors.surface
    Material.elevation: 0
    popup.background: PopupSurface {
        radius: 8
    }

    contentItem: Text {
        leftPadding: 12
        rightPadding: box.indicator.width + 4
        text: box.displayText
        textFormat: Text.PlainText
        font: box.font
        color: AppTheme.colors.textOnSurface
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    delegate: ItemDelegate {
        required property int index
        required property string label
        objectName: "lineOption_" + index
        width: box.width
        highlighted: box.highlightedIndex === index
        contentItem: Text {
            text: label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            color: AppTheme.colors.textOnSurface
            verticalAlignment: Text.AlignVCenter
        }
    }
}
