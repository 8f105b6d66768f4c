import QtQuick
import QtQuick.Controls.Material
import Olvex.Shared
import Olvex.AppShell

// The root view: the application window with its themes and routed content.
ApplicationWindow {
    id: window
    objectName: "olvexApp"
    title: "Olvex"
    visible: false
    width: 1200
    height: 800
    minimumWidth: 400
    minimumHeight: 300
    locale: Qt.locale("en_US")

    // The Material style follows the theme; AppTheme's colours ease over 200 ms on a change.
    Material.theme: AppTheme.isDark ? Material.Dark : Material.Light
    Material.primary: AppTheme.colors.primary
    Material.accent: AppTheme.colors.primary
    Material.background: AppTheme.colors.pageBackground
    Material.foreground: AppTheme.colors.textOnSurface
    Material.elevation: 0
    color: AppTheme.colors.pageBackground

    // The routed content: the current router's pages (rebuilt on each sign-in state change).
    RoutedContent {
        objectName: "routedContent"
        anchors.fill: parent
    }
}
