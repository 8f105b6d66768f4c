pragma Singleton
import QtQuick
import Olvex.Shared

// The light and dark colour roles; `colors` follows the theme mode and animates its changes.
QtObject {
    id: theme

    readonly property int animationDuration: 200

    // Typed groups, so that tools and the compiler know every member.
    component Palette: QtObject {
        property bool dark
        property color primary
        property color textOnPrimary
        property color secondary
        property color textOnSecondary
        property color error
        property color textOnError
        property color surface
        property color textOnSurface
        property color primaryContainer
        property color secondaryContainer
        property color surfaceContainerHighest
        property color textOnSurfaceVariant
        property color outline
        property color outlineVariant
        property color background
        property color textOnBackground
        property color pageBackground
        property color snackBar
    }
    component TopBarRules: QtObject {
        readonly property int titleSize: 20
        readonly property int titleWeight: Font.DemiBold
        readonly property real titleLetterSpacing: -0.5
        readonly property int iconSize: 24
        readonly property int height: 56
    }
    component CardRules: QtObject {
        readonly property int radius: 16
        readonly property real borderOpacity: 0.5
        readonly property int marginHorizontal: 16
        readonly property int marginVertical: 8
    }
    component ButtonRules: QtObject {
        property bool dark
        readonly property int radius: 12
        readonly property int paddingHorizontal: 24
        readonly property int paddingVertical: 14
        readonly property real outlineWidth: 1.5
        readonly property int labelSize: dark ? 14 : 15
        readonly property int labelWeight: dark ? Font.Medium : Font.DemiBold
    }
    component TextButtonRules: QtObject {
        property bool dark
        readonly property int radius: 8
        readonly property int paddingHorizontal: 16
        readonly property int paddingVertical: 10
        readonly property int labelSize: 14
        readonly property int labelWeight: dark ? Font.Medium : Font.DemiBold
    }
    component FieldRules: QtObject {
        property bool dark
        readonly property int radius: 12
        readonly property int padding: 16
        readonly property int focusedBorder: 2
        readonly property real errorBorder: 1.5
        readonly property real focusedErrorBorder: dark ? 1.5 : 2
        readonly property int hintSize: 15
        readonly property int labelSize: 15
        readonly property int floatingLabelSize: 12
    }
    component ChipRules: QtObject {
        property bool dark
        readonly property int radius: 20
        readonly property int paddingHorizontal: 12
        readonly property int paddingVertical: 8
        readonly property int labelSize: 13
        readonly property int labelWeight: Font.Medium
        readonly property int selectedLabelWeight: dark ? Font.Medium : Font.DemiBold
    }
    component ListTileRules: QtObject {
        readonly property int radius: 12
        readonly property int paddingHorizontal: 20
        readonly property int paddingVertical: 4
        readonly property int titleSize: 15
        readonly property int titleWeight: Font.Medium
        readonly property int subtitleSize: 13
    }
    component MessageBarRules: QtObject {
        readonly property int radius: 12
        readonly property int margin: 16
        readonly property int duration: 4000
        readonly property color success: "#15803D"
        readonly property color info: "#1D4ED8"
    }
    component DialogRules: QtObject {
        property bool dark
        readonly property int radius: 20
        readonly property int titleSize: 18
        readonly property int titleWeight: dark ? Font.Normal : Font.DemiBold
    }
    component MenuRules: QtObject {
        readonly property int radius: 12
        readonly property int elevation: 8
    }
    // Popups, menus, combo-box lists and dialogs: the shadow under their surface and the
    // backdrop behind a modal one, drawn as plain colours (no renderer effects).
    component PopupRules: QtObject {
        property bool dark
        readonly property color shadow: dark ? Qt.rgba(0, 0, 0, 0.30) : Qt.rgba(0.06, 0.09, 0.16, 0.07)
        readonly property color scrim: dark ? Qt.rgba(0, 0, 0, 0.60) : Qt.rgba(0.06, 0.09, 0.16, 0.40)
    }
    component FabRules: QtObject {
        property bool dark
        readonly property int radius: 16
        readonly property int elevation: 2
        readonly property int hoverElevation: dark ? 2 : 4
    }

    readonly property Palette light: Palette {
        dark: false
        primary: "#0066FF"
        textOnPrimary: "#FFFFFF"
        secondary: "#00B8D4"
        textOnSecondary: "#FFFFFF"
        error: "#EF4444"
        textOnError: "#FFFFFF"
        surface: "#FFFFFF"
        textOnSurface: "#1E293B"
        primaryContainer: "#E6F0FF"
        secondaryContainer: "#E0F7FA"
        surfaceContainerHighest: "#F1F5F9"
        textOnSurfaceVariant: "#64748B"
        outline: "#BDBDBD"
        outlineVariant: "#E2E8F0"
        background: "#FFFFFF"
        textOnBackground: "#000000"
        pageBackground: "#F8FAFC"
        snackBar: "#424242"
    }

    readonly property Palette dark: Palette {
        dark: true
        primary: "#3D8BFF"
        textOnPrimary: "#FFFFFF"
        secondary: "#00B8D4"
        textOnSecondary: "#FFFFFF"
        error: "#EF4444"
        textOnError: "#FFFFFF"
        surface: "#1E293B"
        textOnSurface: "#F8FAFC"
        primaryContainer: "#0052CC"
        secondaryContainer: "#0097A7"
        surfaceContainerHighest: "#334155"
        textOnSurfaceVariant: "#94A3B8"
        outline: "#757575"
        outlineVariant: "#334155"
        background: "#121212"
        textOnBackground: "#FFFFFF"
        pageBackground: "#0F172A"
        snackBar: "#616161"
    }

    readonly property bool isDark: ThemeMode.dark
    readonly property Palette target: isDark ? dark : light

    // The bundled icon font; icons are its ligatures ("cloud_off", "refresh", ...).
    readonly property string iconFontFamily: "Material Icons"

    // Component rules shared by both themes (logical pixels). The light theme also sets
    // label sizes and weights that the dark one leaves to the style's defaults.
    readonly property TopBarRules topBar: TopBarRules {
    }
    readonly property CardRules card: CardRules {
    }
    readonly property ButtonRules button: ButtonRules {
        dark: theme.isDark
    }
    readonly property TextButtonRules textButton: TextButtonRules {
        dark: theme.isDark
    }
    readonly property FieldRules field: FieldRules {
        dark: theme.isDark
    }
    readonly property ChipRules chip: ChipRules {
        dark: theme.isDark
    }
    readonly property ListTileRules listTile: ListTileRules {
    }
    readonly property MessageBarRules messageBar: MessageBarRules {
    }
    readonly property DialogRules dialog: DialogRules {
        dark: theme.isDark
    }
    readonly property MenuRules menu: MenuRules {
    }
    readonly property PopupRules popup: PopupRules {
        dark: theme.isDark
    }
    readonly property FabRules fab: FabRules {
        dark: theme.isDark
    }
    readonly property int dividerThickness: 1

    function withAlpha(c, alpha) {
        return Qt.rgba(c.r, c.g, c.b, alpha);
    }

    // The current colours, each easing to the new theme over 200 ms.
    readonly property Palette colors: Palette {
        dark: theme.isDark
        primary: theme.target.primary
        textOnPrimary: theme.target.textOnPrimary
        secondary: theme.target.secondary
        textOnSecondary: theme.target.textOnSecondary
        error: theme.target.error
        textOnError: theme.target.textOnError
        surface: theme.target.surface
        textOnSurface: theme.target.textOnSurface
        primaryContainer: theme.target.primaryContainer
        secondaryContainer: theme.target.secondaryContainer
        surfaceContainerHighest: theme.target.surfaceContainerHighest
        textOnSurfaceVariant: theme.target.textOnSurfaceVariant
        outline: theme.target.outline
        outlineVariant: theme.target.outlineVariant
        background: theme.target.background
        textOnBackground: theme.target.textOnBackground
        pageBackground: theme.target.pageBackground
        snackBar: theme.target.snackBar

        Behavior on primary  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on textOnPrimary  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on textOnSecondary  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on error  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on textOnError  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on secondary  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on surface  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on textOnSurface  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on primaryContainer  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on secondaryContainer  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on surfaceContainerHighest  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on textOnSurfaceVariant  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on outline  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on outlineVariant  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on background  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on textOnBackground  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on pageBackground  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
        Behavior on snackBar  {
            ColorAnimation {
                duration: theme.animationDuration
            }
        }
    }
}
