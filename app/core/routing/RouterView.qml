import QtQuick
import Olvex.Core

// Shows the pages of one navigator, bottom first. Every page stays built while it is in the
// stack; only the top one (and, while it enters, the one beneath) is visible. A routed page
// declares `property var route`, which receives its RoutePage.
Item {
    id: view

    // The stack to show (a Router's `pages` or a shell page's `pages`).
    property PageStack pages: router ? router.pages : null
    // Set on the root view: the router it shows is reachable through RootNavigatorKey.
    property Router router

    property bool started: false
    property bool entering: false

    property Router attached: null
    function attachRouter() {
        if (attached)
            RootNavigatorKey.detach(attached)
        attached = router
        if (attached)
            RootNavigatorKey.attach(attached)
    }
    onRouterChanged: if (started) attachRouter()
    Component.onCompleted: {
        attachRouter()
        Qt.callLater(() => view.started = true)
    }
    Component.onDestruction: {
        if (attached)
            RootNavigatorKey.detach(attached)
    }

    Repeater {
        model: view.pages
        delegate: Loader {
            id: slot
            objectName: "routePage"
            required property var page
            required property int index
            readonly property bool isTop: index === view.pages.count - 1

            anchors.fill: parent
            z: index
            enabled: isTop
            visible: isTop || (index === view.pages.count - 2 && view.entering)
            transformOrigin: Item.Center

            Component.onCompleted: {
                setSource(page.page, { route: page })
                if (view.started && page.animated && isTop)
                    enter.start()
            }

            ParallelAnimation {
                id: enter
                onStarted: view.entering = true
                onFinished: view.entering = false
                onStopped: view.entering = false
                NumberAnimation { target: slot; property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
                NumberAnimation { target: slot; property: "scale"; from: 0.92; to: 1; duration: 300; easing.type: Easing.OutCubic }
            }
        }
    }
}
