import QtQuick
import Olvex.Core
import Olvex.AppShell

// The routed application: the current router's root navigator, rebuilt with every router.
Item {
    Loader {
        anchors.fill: parent
        sourceComponent: AppRouter.router ? rootView : null
        // A new router replaces the whole view tree.
        property var shown: AppRouter.router
        onShownChanged: { active = false; active = true }
    }

    Component {
        id: rootView
        RouterView {
            objectName: "rootRouterView"
            router: AppRouter.router
        }
    }
}
