import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// The filled input field: no border until focused (2, primary), a 1.5 error border and the
// error text below, a label that floats up once the field is focused or filled.
TextField {
    id: control

    property string label
    property string errorText
    readonly property bool hasError: errorText.length > 0
    readonly property bool labelFloats: activeFocus || text.length > 0
    readonly property real errorArea: hasError ? errorLabel.implicitHeight + 6 : 0

    readonly property real borderWidth: hasError ? (activeFocus ? AppTheme.field.focusedErrorBorder
                                                                : AppTheme.field.errorBorder)
                                      : activeFocus ? AppTheme.field.focusedBorder : 0
    readonly property color borderColor: hasError ? AppTheme.colors.error : AppTheme.colors.primary

    leftPadding: AppTheme.field.padding
    rightPadding: AppTheme.field.padding
    topPadding: label.length > 0 ? AppTheme.field.padding + 8 : AppTheme.field.padding
    bottomPadding: (label.length > 0 ? AppTheme.field.padding - 8 : AppTheme.field.padding) + errorArea
    topInset: 0
    bottomInset: errorArea
    font.pixelSize: AppTheme.field.hintSize // the hint and the typed text alike
    color: AppTheme.colors.textOnSurface
    // The hint shows only once the label has made room for it.
    placeholderText: label.length === 0 || labelFloats ? hint : ""
    placeholderTextColor: AppTheme.withAlpha(AppTheme.colors.textOnSurfaceVariant, 0.7)
    selectByMouse: true
    Material.accent: AppTheme.colors.primary

    property string hint

    background: Rectangle {
        objectName: "fieldBackground"
        implicitWidth: 200
        implicitHeight: 56
        radius: AppTheme.field.radius
        color: control.hovered && !AppTheme.isDark ? Qt.darker(AppTheme.colors.surfaceContainerHighest, 1.03)
                                                   : AppTheme.colors.surfaceContainerHighest
        border.width: control.borderWidth
        border.color: control.borderColor

        Text {
            objectName: "fieldLabel"
            visible: control.label.length > 0
            text: control.label
            textFormat: Text.PlainText
            x: AppTheme.field.padding
            y: control.labelFloats ? 8 : (parent.height - height) / 2
            font.pixelSize: control.labelFloats ? AppTheme.field.floatingLabelSize : AppTheme.field.labelSize
            color: control.hasError ? AppTheme.colors.error
                 : control.activeFocus ? AppTheme.colors.primary
                 : AppTheme.colors.textOnSurfaceVariant
            Behavior on y { NumberAnimation { duration: 120 } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
        }
    }

    Text {
        id: errorLabel
        objectName: "fieldError"
        visible: control.hasError
        text: control.errorText
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: AppTheme.colors.error
        x: AppTheme.field.padding
        y: control.height - control.errorArea + 4
        width: control.width - 2 * AppTheme.field.padding
        wrapMode: Text.Wrap
    }
}
