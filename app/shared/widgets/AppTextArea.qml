import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Olvex.Shared

// The filled input field of AppTextField for text of several lines: `lines` lines high,
// wrapping, and scrolling within itself beyond that. The text area itself is named after the
// field with "Input" appended.
ScrollView {
    id: root

    property alias text: area.text
    property alias label: area.label
    property int lines: 2
    // Each change the user makes (not those of a binding to `text`).
    signal textEdited

    implicitHeight: area.topPadding + area.bottomPadding + lines * area.fontLines
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    TextArea {
        id: area
        objectName: root.objectName + "Input"
        property string label
        readonly property bool labelFloats: activeFocus || text.length > 0
        readonly property bool hasError: false
        readonly property real borderWidth: activeFocus ? AppTheme.field.focusedBorder : 0
        readonly property color borderColor: AppTheme.colors.primary
        readonly property real fontLines: fontInfo.lineSpacing

        FontMetrics {
            id: fontInfo
            font: area.font
        }

        leftPadding: AppTheme.field.padding
        rightPadding: AppTheme.field.padding
        topPadding: label.length > 0 ? AppTheme.field.padding + 8 : AppTheme.field.padding
        bottomPadding: label.length > 0 ? AppTheme.field.padding - 8 : AppTheme.field.padding
        topInset: 0
        bottomInset: 0
        wrapMode: TextEdit.Wrap
        font.pixelSize: AppTheme.field.hintSize
        color: AppTheme.colors.textOnSurface
        selectByMouse: true
        Material.accent: AppTheme.colors.primary
        background: FieldBackground {
            field: area
        }
        // The keys that change the text; a binding's assignment arrives while unfocused.
        onTextChanged: if (activeFocus)
            root.textEdited()
    }
}
