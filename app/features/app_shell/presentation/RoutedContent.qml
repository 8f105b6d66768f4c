import QtQuick
import Olvex.Core
import Olvex.AppShell
import Olvex.Shared

// The routed application: the root navigator's pages, as the current router leaves them, and
// the message bar that outlives a page (a call page's transfer news stays on the next page).
RouterView {
    objectName: "rootRouterView"
    router: AppRouter.router
    pages: AppRouter.pages

    LastingMessageBar {
    }
}
