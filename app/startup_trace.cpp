#include "startup_trace.h"

#include "core/state/provider_container.h"
#include "features/app_shell/router/app_router.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <ctime>
#include <memory>

namespace olvex {

namespace {

Q_LOGGING_CATEGORY(lcStartup, "olvex.startup", QtWarningMsg)

double monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The root navigator's stack at rest (no page transition running) with the sign-in page on top.
bool signInPageAtRest(QQuickWindow &window, ProviderContainer &container)
{
    const Router *router = container.read(routerProvider).router();
    if (!router || router->location() != QLatin1String("/login"))
        return false;
    const auto *view = window.findChild<QQuickItem *>(QStringLiteral("routedContent"));
    if (!view)
        return false;
    for (const QQuickItem *child : view->childItems()) {
        if (child->inherits("QQuickStackView"))
            return !child->property("busy").toBool() && child->property("depth").toInt() > 0;
    }
    return false;
}

struct Trace {
    std::atomic<bool> firstFrameSeen { false };
    std::atomic<bool> armed { false };
    std::atomic<bool> done { false };
    QMetaObject::Connection frames;
    QMetaObject::Connection animating;
};

} // namespace

void traceStartup(QQuickWindow &window, ProviderContainer &container)
{
    if (!lcStartup().isDebugEnabled())
        return;
    auto trace = std::make_shared<Trace>();
    QPointer guarded(&window);
    // Run on the UI thread: once the page is at rest, the next frame shown is its first
    // complete one. A page transition's last frame may come before the stack says it has ended,
    // so each shown frame also asks again.
    auto check = [trace, guarded, &container] {
        if (!guarded || trace->armed || !signInPageAtRest(*guarded, container))
            return;
        trace->armed = true;
        QObject::disconnect(trace->animating);
        guarded->update();
    };
    // Frames are swapped on the render thread: the time is taken there, as the frame is shown.
    trace->frames = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [trace, guarded, check] {
            const double now = monotonicMs();
            if (!trace->firstFrameSeen.exchange(true))
                qCDebug(lcStartup, "first frame at %.3f", now);
            if (trace->armed) {
                if (!trace->done.exchange(true)) {
                    qCDebug(lcStartup, "sign-in page drawn at %.3f", now);
                    QMetaObject::invokeMethod(guarded, [trace] { QObject::disconnect(trace->frames); });
                }
                return;
            }
            QMetaObject::invokeMethod(guarded, check);
        },
        Qt::DirectConnection);
    trace->animating = QObject::connect(&window, &QQuickWindow::afterAnimating, &window, check);
}

} // namespace olvex
