import QtQuick
import Olvex.Core
import Olvex.AppShell

// The routed application: the root navigator's pages, as the current router leaves them.
RouterView {
    objectName: "rootRouterView"
    router: AppRouter.router
    pages: AppRouter.pages
}
