import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared

// The filled input field: no border until focused (2, primary), a 1.5 error border and the
// error text below, a label that floats up once the field is focused or filled. A `clearable`
// field shows a × at its end while it holds text; it empties the field (the error stays).
TextField {
    id: control

    property bool clearable: false
    readonly property bool showsClear: clearable && text.length > 0 && enabled
    property string label
    property string errorText
    readonly property bool hasError: errorText.length > 0
    readonly property bool labelFloats: activeFocus || text.length > 0
    readonly property real errorArea: hasError ? errorLabel.implicitHeight + 6 : 0

    readonly property real borderWidth: hasError ? (activeFocus ? AppTheme.field.focusedErrorBorder : AppTheme.field.errorBorder) : activeFocus ? AppTheme.field.focusedBorder : 0
    readonly property color borderColor: hasError ? AppTheme.colors.error : AppTheme.colors.primary

    leftPadding: AppTheme.field.padding
    rightPadding: showsClear ? clearButton.width + 4 : AppTheme.field.padding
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

    background: FieldBackground {
        field: control
    }

    ToolButton {
        id: clearButton
        objectName: "fieldClear"
        visible: control.showsClear
        width: 40
        height: 40
        x: control.width - width - 4
        y: (control.height - control.errorArea - height) / 2
        focusPolicy: Qt.NoFocus
        contentItem: AppIcon {
            name: "close"
            size: 18
            color: AppTheme.colors.textOnSurfaceVariant
        }
        onClicked: control.clear()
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
