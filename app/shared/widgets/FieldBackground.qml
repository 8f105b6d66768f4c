import QtQuick
import Olvex.Shared

// The filled box and floating label of the app's input fields (one line or several): `field`
// is the TextField or TextArea it stands behind, with their `label`, `labelFloats`,
// `hasError`, `borderWidth` and `borderColor`.
Rectangle {
    id: box
    required property Item field

    objectName: "fieldBackground"
    implicitWidth: 200
    implicitHeight: 56
    radius: AppTheme.field.radius
    color: box.field.hovered && !AppTheme.isDark ? Qt.darker(AppTheme.colors.surfaceContainerHighest, 1.03) : AppTheme.colors.surfaceContainerHighest
    border.width: box.field.borderWidth
    border.color: box.field.borderColor

    Text {
        objectName: "fieldLabel"
        visible: box.field.label.length > 0
        text: box.field.label
        textFormat: Text.PlainText
        x: AppTheme.field.padding
        // A field of several lines keeps its label at the top, where the first line starts.
        y: box.field.labelFloats ? 8 : Math.min((parent.height - height) / 2, AppTheme.field.padding + 8)
        font.pixelSize: box.field.labelFloats ? AppTheme.field.floatingLabelSize : AppTheme.field.labelSize
        color: box.field.hasError ? AppTheme.colors.error : box.field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.textOnSurfaceVariant
        Behavior on y  {
            NumberAnimation {
                duration: 120
            }
        }
        Behavior on font.pixelSize  {
            NumberAnimation {
                duration: 120
            }
        }
    }
}
