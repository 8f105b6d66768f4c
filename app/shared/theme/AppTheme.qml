pragma Singleton
import QtQuick
import Olvex.Shared

// The light and dark colour roles; `colors` follows the theme mode and animates its changes.
QtObject {
    id: theme

    readonly property int animationDuration: 200

    readonly property QtObject light: QtObject {
        readonly property bool dark: false
        readonly property color primary: "#0066FF"
        readonly property color textOnPrimary: "#FFFFFF"
        readonly property color secondary: "#00B8D4"
        readonly property color textOnSecondary: "#FFFFFF"
        readonly property color error: "#EF4444"
        readonly property color textOnError: "#FFFFFF"
        readonly property color surface: "#FFFFFF"
        readonly property color textOnSurface: "#1E293B"
        readonly property color primaryContainer: "#E6F0FF"
        readonly property color secondaryContainer: "#E0F7FA"
        readonly property color surfaceContainerHighest: "#F1F5F9"
        readonly property color textOnSurfaceVariant: "#64748B"
        readonly property color outline: "#BDBDBD"
        readonly property color outlineVariant: "#E2E8F0"
        readonly property color background: "#FFFFFF"
        readonly property color textOnBackground: "#000000"
        readonly property color pageBackground: "#F8FAFC"
        readonly property color snackBar: "#424242"
    }

    readonly property QtObject dark: QtObject {
        readonly property bool dark: true
        readonly property color primary: "#3D8BFF"
        readonly property color textOnPrimary: "#FFFFFF"
        readonly property color secondary: "#00B8D4"
        readonly property color textOnSecondary: "#FFFFFF"
        readonly property color error: "#EF4444"
        readonly property color textOnError: "#FFFFFF"
        readonly property color surface: "#1E293B"
        readonly property color textOnSurface: "#F8FAFC"
        readonly property color primaryContainer: "#0052CC"
        readonly property color secondaryContainer: "#0097A7"
        readonly property color surfaceContainerHighest: "#334155"
        readonly property color textOnSurfaceVariant: "#94A3B8"
        readonly property color outline: "#757575"
        readonly property color outlineVariant: "#334155"
        readonly property color background: "#121212"
        readonly property color textOnBackground: "#FFFFFF"
        readonly property color pageBackground: "#0F172A"
        readonly property color snackBar: "#616161"
    }

    readonly property bool isDark: ThemeMode.dark
    readonly property QtObject target: isDark ? dark : light

    // The bundled icon font; icons are its ligatures ("cloud_off", "refresh", ...).
    readonly property string iconFontFamily: "Material Icons"

    // Component rules shared by both themes (logical pixels). The light theme also sets
    // label sizes and weights that the dark one leaves to the style's defaults.
    readonly property QtObject topBar: QtObject {
        readonly property int titleSize: 20
        readonly property int titleWeight: Font.DemiBold
        readonly property real titleLetterSpacing: -0.5
        readonly property int iconSize: 24
        readonly property int height: 56
    }
    readonly property QtObject card: QtObject {
        readonly property int radius: 16
        readonly property real borderOpacity: 0.5
        readonly property int marginHorizontal: 16
        readonly property int marginVertical: 8
    }
    readonly property QtObject button: QtObject {
        readonly property int radius: 12
        readonly property int paddingHorizontal: 24
        readonly property int paddingVertical: 14
        readonly property real outlineWidth: 1.5
        readonly property int labelSize: theme.isDark ? 14 : 15
        readonly property int labelWeight: theme.isDark ? Font.Medium : Font.DemiBold
    }
    readonly property QtObject textButton: QtObject {
        readonly property int radius: 8
        readonly property int paddingHorizontal: 16
        readonly property int paddingVertical: 10
        readonly property int labelSize: 14
        readonly property int labelWeight: theme.isDark ? Font.Medium : Font.DemiBold
    }
    readonly property QtObject field: QtObject {
        readonly property int radius: 12
        readonly property int padding: 16
        readonly property int focusedBorder: 2
        readonly property real errorBorder: 1.5
        readonly property real focusedErrorBorder: theme.isDark ? 1.5 : 2
        readonly property int hintSize: 15
        readonly property int labelSize: 15
        readonly property int floatingLabelSize: 12
    }
    readonly property QtObject chip: QtObject {
        readonly property int radius: 20
        readonly property int paddingHorizontal: 12
        readonly property int paddingVertical: 8
        readonly property int labelSize: 13
        readonly property int labelWeight: Font.Medium
        readonly property int selectedLabelWeight: theme.isDark ? Font.Medium : Font.DemiBold
    }
    readonly property QtObject listTile: QtObject {
        readonly property int radius: 12
        readonly property int paddingHorizontal: 20
        readonly property int paddingVertical: 4
        readonly property int titleSize: 15
        readonly property int titleWeight: Font.Medium
        readonly property int subtitleSize: 13
    }
    readonly property QtObject messageBar: QtObject {
        readonly property int radius: 12
        readonly property int margin: 16
        readonly property int duration: 4000
    }
    readonly property QtObject dialog: QtObject {
        readonly property int radius: 20
        readonly property int titleSize: 18
        readonly property int titleWeight: theme.isDark ? Font.Normal : Font.DemiBold
    }
    readonly property QtObject menu: QtObject {
        readonly property int radius: 12
        readonly property int elevation: 8
    }
    readonly property QtObject fab: QtObject {
        readonly property int radius: 16
        readonly property int elevation: 2
        readonly property int hoverElevation: theme.isDark ? 2 : 4
    }
    readonly property int dividerThickness: 1

    function withAlpha(c, alpha) {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    // The current colours, each easing to the new theme over 200 ms.
    property QtObject colors: QtObject {
        property color primary: theme.target.primary
        property color textOnPrimary: theme.target.textOnPrimary
        property color secondary: theme.target.secondary
        property color textOnSecondary: theme.target.textOnSecondary
        property color error: theme.target.error
        property color textOnError: theme.target.textOnError
        property color surface: theme.target.surface
        property color textOnSurface: theme.target.textOnSurface
        property color primaryContainer: theme.target.primaryContainer
        property color secondaryContainer: theme.target.secondaryContainer
        property color surfaceContainerHighest: theme.target.surfaceContainerHighest
        property color textOnSurfaceVariant: theme.target.textOnSurfaceVariant
        property color outline: theme.target.outline
        property color outlineVariant: theme.target.outlineVariant
        property color background: theme.target.background
        property color textOnBackground: theme.target.textOnBackground
        property color pageBackground: theme.target.pageBackground
        property color snackBar: theme.target.snackBar

        Behavior on primary { ColorAnimation { duration: theme.animationDuration } }
        Behavior on textOnPrimary { ColorAnimation { duration: theme.animationDuration } }
        Behavior on textOnSecondary { ColorAnimation { duration: theme.animationDuration } }
        Behavior on error { ColorAnimation { duration: theme.animationDuration } }
        Behavior on textOnError { ColorAnimation { duration: theme.animationDuration } }
        Behavior on secondary { ColorAnimation { duration: theme.animationDuration } }
        Behavior on surface { ColorAnimation { duration: theme.animationDuration } }
        Behavior on textOnSurface { ColorAnimation { duration: theme.animationDuration } }
        Behavior on primaryContainer { ColorAnimation { duration: theme.animationDuration } }
        Behavior on secondaryContainer { ColorAnimation { duration: theme.animationDuration } }
        Behavior on surfaceContainerHighest { ColorAnimation { duration: theme.animationDuration } }
        Behavior on textOnSurfaceVariant { ColorAnimation { duration: theme.animationDuration } }
        Behavior on outline { ColorAnimation { duration: theme.animationDuration } }
        Behavior on outlineVariant { ColorAnimation { duration: theme.animationDuration } }
        Behavior on background { ColorAnimation { duration: theme.animationDuration } }
        Behavior on textOnBackground { ColorAnimation { duration: theme.animationDuration } }
        Behavior on pageBackground { ColorAnimation { duration: theme.animationDuration } }
        Behavior on snackBar { ColorAnimation { duration: theme.animationDuration } }
    }
}
