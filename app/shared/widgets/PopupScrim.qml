import QtQuick
import Olvex.Shared

// What a modal popup lays over the window behind it: a dark wash in both themes.
Rectangle {
    objectName: "popupScrim"
    color: AppTheme.popup.scrim
}
