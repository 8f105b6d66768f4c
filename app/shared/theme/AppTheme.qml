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
        property color textOnMessageBar
        // The brand blue of selection and accents, alike in both themes; the brand gradient
        // runs from it to `secondary`.
        property color brand
        property color textOnAccent
        // States: on (enabled, current, heard), off, in progress, disconnected; red ones use `error`.
        property color statusOn
        property color statusOff
        property color statusPending
        property color statusOffline
        property color signalConnecting
        property color signalRegistered
        property color signalError
        property color signalNone
        // Lists and panes: small trailing text, missed calls, unread marks, read voicemails.
        property color textFaint
        property color missedCall
        property color unreadMark
        property color readVoicemailIcon
        // Quick actions on a call, contact or voicemail; favourites (the contacts pages have
        // a star of their own).
        property color actionCall
        property color actionMessage
        property color actionVideo
        property color actionMail
        property color contactFavorite
        property color favorite
        // Backgrounds of the sign-in pages (from `pageBackground`) and of the desktop frame.
        property color authGradientMiddle
        property color authGradientEnd
        property color frameGradientStart
        property color frameGradientEnd
        property color dialerBackground
        // Calls: starting and ending one, the call pages, the dial pad keys.
        property color callStart
        property color callStartDisabled
        property color phoneCallButton
        property color callEnd
        property color callRingingBackground
        property color blindTransfer
        property color conferenceRoom
        property color callAvatarGradientStart
        property color callAvatarGradientEnd
        property color dialpadKey
        property color dialpadKeyHovered
        property color dialpadKeyPressed
        property color dialpadKeyText
        property color dialpadKeyLetters
        // Messages: conversations, bubbles and their marks, attachments; pictures under a scrim.
        property color unreadAccent
        property color unreadTime
        property color textOnAvatar
        property color outboundBubble
        property color textOnOutboundBubble
        property color inboundBubble
        property color textOnInboundBubble
        property color messageSentMark
        property color messageReadMark
        property color messageFailedMark
        property color brokenPictureBackground
        property color attachmentDocument
        property color attachmentVideo
        property color attachmentAudio
        property color pictureScrim
        property color pictureButton
        property color textOnPictureScrim
        // Unread voicemail and the profile picture's stand-in.
        property color voicemailUnread
        property color voicemailUnreadTime
        property color profileGradientStart
        property color profileGradientEnd
        // Fills behind initials, picked by name.
        property var avatarPalette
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
        textOnMessageBar: "#FFFFFF"
        brand: "#0066FF"
        textOnAccent: "#FFFFFF"
        statusOn: "#10B981"
        statusOff: "#94A3B8"
        statusPending: "#F59E0B"
        statusOffline: "#6B7280"
        signalConnecting: "#FF9800"
        signalRegistered: "#4CAF50"
        signalError: "#F44336"
        signalNone: "#9E9E9E"
        textFaint: "#94A3B8"
        missedCall: "#EF4444"
        unreadMark: "#EF4444"
        readVoicemailIcon: "#BDBDBD"
        actionCall: "#34C759"
        actionMessage: "#007AFF"
        actionVideo: "#5856D6"
        actionMail: "#FF9500"
        contactFavorite: "#FFC107"
        favorite: "#F59E0B"
        authGradientMiddle: "#E6F0FF"
        authGradientEnd: "#E0F7FA"
        frameGradientStart: "#EEF4FF"
        frameGradientEnd: "#F8FAFC"
        dialerBackground: "#FFFFFF"
        callStart: "#10B981"
        callStartDisabled: "#D1D5DB"
        phoneCallButton: "#28C76F"
        callEnd: "#EF4444"
        callRingingBackground: "#1E3A8A"
        blindTransfer: "#F97316"
        conferenceRoom: "#16A34A"
        callAvatarGradientStart: "#9E9E9E"
        callAvatarGradientEnd: "#616161"
        dialpadKey: "#F2F2F2"
        dialpadKeyHovered: Qt.rgba(0, 0, 0, 0.05)
        dialpadKeyPressed: Qt.rgba(0, 0, 0, 0.1)
        dialpadKeyText: "#17212E"
        dialpadKeyLetters: "#5F6B7A"
        unreadAccent: "#3B82F6"
        unreadTime: "#3B82F6"
        textOnAvatar: "#1E293B"
        outboundBubble: "#0066FF"
        textOnOutboundBubble: "#FFFFFF"
        inboundBubble: "#FFFFFF"
        textOnInboundBubble: "#1E293B"
        messageSentMark: Qt.rgba(1, 1, 1, 0.7)
        messageReadMark: "#4ADE80"
        messageFailedMark: "#FCA5A5"
        brokenPictureBackground: "#FEE2E2"
        attachmentDocument: "#3B82F6"
        attachmentVideo: "#8B5CF6"
        attachmentAudio: "#F97316"
        pictureScrim: "#99000000"
        pictureButton: "#CC000000"
        textOnPictureScrim: "#FFFFFF"
        voicemailUnread: "#007AFF"
        voicemailUnreadTime: "#007AFF"
        profileGradientStart: "#3B82F6"
        profileGradientEnd: "#8B5CF6"
        avatarPalette: ["#DCEBFF", "#E4F6E8", "#FFF0D8", "#ECE7FF", "#FFE4EC", "#E2F3F7"]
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
        textOnMessageBar: "#FFFFFF"
        brand: "#0066FF"
        textOnAccent: "#FFFFFF"
        statusOn: "#10B981"
        statusOff: "#94A3B8"
        statusPending: "#F59E0B"
        statusOffline: "#6B7280"
        signalConnecting: "#FF9800"
        signalRegistered: "#4CAF50"
        signalError: "#F44336"
        signalNone: "#9E9E9E"
        textFaint: "#94A3B8"
        missedCall: "#EF4444"
        unreadMark: "#EF4444"
        readVoicemailIcon: "#BDBDBD"
        actionCall: "#34C759"
        actionMessage: "#007AFF"
        actionVideo: "#5856D6"
        actionMail: "#FF9500"
        contactFavorite: "#FFC107"
        favorite: "#F59E0B"
        authGradientMiddle: "#1E293B"
        authGradientEnd: "#0B2447"
        frameGradientStart: "#0B1220"
        frameGradientEnd: "#111827"
        dialerBackground: "#0F172A"
        callStart: "#10B981"
        callStartDisabled: "#374151"
        phoneCallButton: "#28C76F"
        callEnd: "#EF4444"
        callRingingBackground: "#1E3A8A"
        blindTransfer: "#F97316"
        conferenceRoom: "#16A34A"
        callAvatarGradientStart: "#9E9E9E"
        callAvatarGradientEnd: "#616161"
        dialpadKey: "#222529"
        dialpadKeyHovered: Qt.rgba(1, 1, 1, 0.1)
        dialpadKeyPressed: Qt.rgba(1, 1, 1, 0.2)
        dialpadKeyText: "#FFFFFF"
        dialpadKeyLetters: Qt.rgba(1, 1, 1, 0.62)
        unreadAccent: "#3B82F6"
        unreadTime: "#66B0FF"
        textOnAvatar: "#1E293B"
        outboundBubble: "#0066FF"
        textOnOutboundBubble: "#FFFFFF"
        inboundBubble: Qt.tint(pageBackground, Qt.rgba(1, 1, 1, 0.08))
        textOnInboundBubble: "#FFFFFF"
        messageSentMark: Qt.rgba(1, 1, 1, 0.7)
        messageReadMark: "#4ADE80"
        messageFailedMark: "#FCA5A5"
        brokenPictureBackground: "#FEE2E2"
        attachmentDocument: "#3B82F6"
        attachmentVideo: "#8B5CF6"
        attachmentAudio: "#F97316"
        pictureScrim: "#99000000"
        pictureButton: "#CC000000"
        textOnPictureScrim: "#FFFFFF"
        voicemailUnread: "#007AFF"
        voicemailUnreadTime: "#409CFF"
        profileGradientStart: "#3B82F6"
        profileGradientEnd: "#8B5CF6"
        avatarPalette: ["#DCEBFF", "#E4F6E8", "#FFF0D8", "#ECE7FF", "#FFE4EC", "#E2F3F7"]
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

    // How far the colours are on their way to the dark theme: 0 light, 1 dark, eased over 200 ms.
    property real darkness: isDark ? 1 : 0
    Behavior on darkness  {
        NumberAnimation {
            duration: theme.animationDuration
        }
    }

    // A colour `darkness` of the way from its light value to its dark one.
    function blend(light, dark) {
        const t = theme.darkness;
        if (t <= 0)
            return light;
        if (t >= 1)
            return dark;
        const mix = (from, to) => from + (to - from) * t;
        return Qt.rgba(mix(light.r, dark.r), mix(light.g, dark.g), mix(light.b, dark.b), mix(light.a, dark.a));
    }

    // The current colours, each easing to the new theme with `darkness`.
    readonly property Palette colors: Palette {
        dark: theme.isDark
        primary: theme.blend(theme.light.primary, theme.dark.primary)
        textOnPrimary: theme.blend(theme.light.textOnPrimary, theme.dark.textOnPrimary)
        secondary: theme.blend(theme.light.secondary, theme.dark.secondary)
        textOnSecondary: theme.blend(theme.light.textOnSecondary, theme.dark.textOnSecondary)
        error: theme.blend(theme.light.error, theme.dark.error)
        textOnError: theme.blend(theme.light.textOnError, theme.dark.textOnError)
        surface: theme.blend(theme.light.surface, theme.dark.surface)
        textOnSurface: theme.blend(theme.light.textOnSurface, theme.dark.textOnSurface)
        primaryContainer: theme.blend(theme.light.primaryContainer, theme.dark.primaryContainer)
        secondaryContainer: theme.blend(theme.light.secondaryContainer, theme.dark.secondaryContainer)
        surfaceContainerHighest: theme.blend(theme.light.surfaceContainerHighest, theme.dark.surfaceContainerHighest)
        textOnSurfaceVariant: theme.blend(theme.light.textOnSurfaceVariant, theme.dark.textOnSurfaceVariant)
        outline: theme.blend(theme.light.outline, theme.dark.outline)
        outlineVariant: theme.blend(theme.light.outlineVariant, theme.dark.outlineVariant)
        background: theme.blend(theme.light.background, theme.dark.background)
        textOnBackground: theme.blend(theme.light.textOnBackground, theme.dark.textOnBackground)
        pageBackground: theme.blend(theme.light.pageBackground, theme.dark.pageBackground)
        snackBar: theme.blend(theme.light.snackBar, theme.dark.snackBar)
        textOnMessageBar: theme.blend(theme.light.textOnMessageBar, theme.dark.textOnMessageBar)
        brand: theme.blend(theme.light.brand, theme.dark.brand)
        textOnAccent: theme.blend(theme.light.textOnAccent, theme.dark.textOnAccent)
        statusOn: theme.blend(theme.light.statusOn, theme.dark.statusOn)
        statusOff: theme.blend(theme.light.statusOff, theme.dark.statusOff)
        statusPending: theme.blend(theme.light.statusPending, theme.dark.statusPending)
        statusOffline: theme.blend(theme.light.statusOffline, theme.dark.statusOffline)
        signalConnecting: theme.blend(theme.light.signalConnecting, theme.dark.signalConnecting)
        signalRegistered: theme.blend(theme.light.signalRegistered, theme.dark.signalRegistered)
        signalError: theme.blend(theme.light.signalError, theme.dark.signalError)
        signalNone: theme.blend(theme.light.signalNone, theme.dark.signalNone)
        textFaint: theme.blend(theme.light.textFaint, theme.dark.textFaint)
        missedCall: theme.blend(theme.light.missedCall, theme.dark.missedCall)
        unreadMark: theme.blend(theme.light.unreadMark, theme.dark.unreadMark)
        readVoicemailIcon: theme.blend(theme.light.readVoicemailIcon, theme.dark.readVoicemailIcon)
        actionCall: theme.blend(theme.light.actionCall, theme.dark.actionCall)
        actionMessage: theme.blend(theme.light.actionMessage, theme.dark.actionMessage)
        actionVideo: theme.blend(theme.light.actionVideo, theme.dark.actionVideo)
        actionMail: theme.blend(theme.light.actionMail, theme.dark.actionMail)
        contactFavorite: theme.blend(theme.light.contactFavorite, theme.dark.contactFavorite)
        favorite: theme.blend(theme.light.favorite, theme.dark.favorite)
        authGradientMiddle: theme.blend(theme.light.authGradientMiddle, theme.dark.authGradientMiddle)
        authGradientEnd: theme.blend(theme.light.authGradientEnd, theme.dark.authGradientEnd)
        frameGradientStart: theme.blend(theme.light.frameGradientStart, theme.dark.frameGradientStart)
        frameGradientEnd: theme.blend(theme.light.frameGradientEnd, theme.dark.frameGradientEnd)
        dialerBackground: theme.blend(theme.light.dialerBackground, theme.dark.dialerBackground)
        callStart: theme.blend(theme.light.callStart, theme.dark.callStart)
        callStartDisabled: theme.blend(theme.light.callStartDisabled, theme.dark.callStartDisabled)
        phoneCallButton: theme.blend(theme.light.phoneCallButton, theme.dark.phoneCallButton)
        callEnd: theme.blend(theme.light.callEnd, theme.dark.callEnd)
        callRingingBackground: theme.blend(theme.light.callRingingBackground, theme.dark.callRingingBackground)
        blindTransfer: theme.blend(theme.light.blindTransfer, theme.dark.blindTransfer)
        conferenceRoom: theme.blend(theme.light.conferenceRoom, theme.dark.conferenceRoom)
        callAvatarGradientStart: theme.blend(theme.light.callAvatarGradientStart, theme.dark.callAvatarGradientStart)
        callAvatarGradientEnd: theme.blend(theme.light.callAvatarGradientEnd, theme.dark.callAvatarGradientEnd)
        dialpadKey: theme.blend(theme.light.dialpadKey, theme.dark.dialpadKey)
        dialpadKeyHovered: theme.blend(theme.light.dialpadKeyHovered, theme.dark.dialpadKeyHovered)
        dialpadKeyPressed: theme.blend(theme.light.dialpadKeyPressed, theme.dark.dialpadKeyPressed)
        dialpadKeyText: theme.blend(theme.light.dialpadKeyText, theme.dark.dialpadKeyText)
        dialpadKeyLetters: theme.blend(theme.light.dialpadKeyLetters, theme.dark.dialpadKeyLetters)
        unreadAccent: theme.blend(theme.light.unreadAccent, theme.dark.unreadAccent)
        unreadTime: theme.blend(theme.light.unreadTime, theme.dark.unreadTime)
        textOnAvatar: theme.blend(theme.light.textOnAvatar, theme.dark.textOnAvatar)
        outboundBubble: theme.blend(theme.light.outboundBubble, theme.dark.outboundBubble)
        textOnOutboundBubble: theme.blend(theme.light.textOnOutboundBubble, theme.dark.textOnOutboundBubble)
        inboundBubble: theme.blend(theme.light.inboundBubble, theme.dark.inboundBubble)
        textOnInboundBubble: theme.blend(theme.light.textOnInboundBubble, theme.dark.textOnInboundBubble)
        messageSentMark: theme.blend(theme.light.messageSentMark, theme.dark.messageSentMark)
        messageReadMark: theme.blend(theme.light.messageReadMark, theme.dark.messageReadMark)
        messageFailedMark: theme.blend(theme.light.messageFailedMark, theme.dark.messageFailedMark)
        brokenPictureBackground: theme.blend(theme.light.brokenPictureBackground, theme.dark.brokenPictureBackground)
        attachmentDocument: theme.blend(theme.light.attachmentDocument, theme.dark.attachmentDocument)
        attachmentVideo: theme.blend(theme.light.attachmentVideo, theme.dark.attachmentVideo)
        attachmentAudio: theme.blend(theme.light.attachmentAudio, theme.dark.attachmentAudio)
        pictureScrim: theme.blend(theme.light.pictureScrim, theme.dark.pictureScrim)
        pictureButton: theme.blend(theme.light.pictureButton, theme.dark.pictureButton)
        textOnPictureScrim: theme.blend(theme.light.textOnPictureScrim, theme.dark.textOnPictureScrim)
        voicemailUnread: theme.blend(theme.light.voicemailUnread, theme.dark.voicemailUnread)
        voicemailUnreadTime: theme.blend(theme.light.voicemailUnreadTime, theme.dark.voicemailUnreadTime)
        profileGradientStart: theme.blend(theme.light.profileGradientStart, theme.dark.profileGradientStart)
        profileGradientEnd: theme.blend(theme.light.profileGradientEnd, theme.dark.profileGradientEnd)
        avatarPalette: theme.target.avatarPalette
    }
}
