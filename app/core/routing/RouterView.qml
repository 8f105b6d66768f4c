import QtQuick
import QtQuick.Controls
import Olvex.Core

// Shows the pages of one navigator, bottom first, every one built while it is in the stack.
// A page of the standard kind enters and leaves with the page transition, the others at once.
// A routed page declares `property var route`, which receives its RoutePage.
Item {
    id: view

    // Set on the root view: the router it shows is reachable through RootNavigatorKey.
    property Router router
    // The stack to show (a Router's `pages` or a shell page's `pages`).
    property PageStack pages: router ? router.pages : null
    // Set where the view stands for some locations only: a stack whose top's path it does not
    // accept shows nothing. The stack changes before the location that replaces the view does.
    property var accepts: null

    property bool started: false
    property Router attached: null

    function attachRouter() {
        if (attached)
            RootNavigatorKey.detach(attached);
        attached = router;
        if (attached)
            RootNavigatorKey.attach(attached);
    }

    function operation(page, kind) {
        return started && page && page.animated ? kind : StackView.Immediate;
    }

    function pushPage(page, op) {
        stack.push(page.page, {
                "route": page,
                "objectName": "routePage"
            }, op);
    }

    // Brings the view's items in line with the stack: items of kept pages stay as they are.
    function sync() {
        const wanted = [];
        const shown = pages && pages.count > 0 && (!accepts || accepts(pages.at(pages.count - 1).path));
        for (let i = 0; shown && i < pages.count; ++i)
            wanted.push(pages.at(i));
        let kept = 0;
        while (kept < stack.depth && kept < wanted.length && stack.get(kept).route === wanted[kept])
            ++kept;
        const leaving = stack.depth > kept ? stack.get(stack.depth - 1).route : null;
        const entering = wanted.slice(kept);
        if (entering.length === 0) {
            if (kept === stack.depth)
                return;
            const op = operation(leaving, StackView.PopTransition);
            if (kept === 0)
                stack.clear(op);
            else
                stack.pop(stack.get(kept - 1), op);
            return;
        }
        const top = entering[entering.length - 1];
        if (kept < stack.depth && entering.length === 1) {
            // The start location's page only bridges the wait at start: what follows it shows at
            // once, so the first page a user can act on is not held back by a transition.
            const fromStart = leaving && leaving.path === "/";
            stack.replace(stack.get(kept), top.page, {
                    "route": top,
                    "objectName": "routePage"
                }, fromStart ? StackView.Immediate : operation(top, StackView.ReplaceTransition));
            return;
        }
        if (kept < stack.depth)
            stack.pop(kept === 0 ? null : stack.get(kept - 1), StackView.Immediate);
        if (kept === 0)
            stack.clear(StackView.Immediate);
        for (let i = 0; i < entering.length; ++i)
            pushPage(entering[i], i === entering.length - 1 ? operation(top, StackView.PushTransition) : StackView.Immediate);
    }

    onRouterChanged: if (started)
        attachRouter()
    onPagesChanged: sync()
    Component.onCompleted: {
        attachRouter();
        sync();
        started = true;
    }
    Component.onDestruction: {
        if (attached)
            RootNavigatorKey.detach(attached);
    }

    Connections {
        target: view.pages
        function onStackChanged() {
            view.sync();
        }
    }

    PagesAhead {
        router: view.router
    }

    StackView {
        id: stack
        anchors.fill: parent

        readonly property int duration: 300
        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: stack.duration
                    easing.type: Easing.OutCubic
                }
                NumberAnimation {
                    property: "scale"
                    from: 0.92
                    to: 1
                    duration: stack.duration
                    easing.type: Easing.OutCubic
                }
            }
        }
        pushExit: Transition {
        }
        popEnter: Transition {
        }
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "opacity"
                    from: 1
                    to: 0
                    duration: stack.duration
                    easing.type: Easing.OutCubic
                }
                NumberAnimation {
                    property: "scale"
                    from: 1
                    to: 0.92
                    duration: stack.duration
                    easing.type: Easing.OutCubic
                }
            }
        }
        replaceEnter: pushEnter
        replaceExit: Transition {
        }
    }
}
