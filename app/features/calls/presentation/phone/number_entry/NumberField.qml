import QtQuick
import QtQuick.Controls
import Olvex.Phone
import Olvex.Shared

// The read-only number of a dialler: it changes only through its NumberEntry, and its text
// can still be selected.
TextField {
    id: field

    property NumberEntry entry
    property int pixelSize: 24

    text: entry ? entry.text : ""
    readOnly: true
    selectByMouse: true
    horizontalAlignment: TextInput.AlignHCenter
    font.pixelSize: pixelSize
    font.weight: Font.Bold
    color: AppTheme.colors.textOnSurface
    // The style's own hint colour is unreadable on the dark dialler backgrounds.
    placeholderTextColor: AppTheme.colors.textOnSurfaceVariant
    background: Item {
    }
    onTextChanged: cursorPosition = text.length
}
