/*
 * Queues a callback as a one-shot source on the calling thread's GLib context, or as a zero-delay
 * timer when Qt runs on another dispatcher. Either way the call returns at once and the callback
 * runs later from the event loop.
 */
#include "when_idle.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QTimer>

#include <glib.h>

namespace olvex {

namespace {

struct IdleWork {
    QPointer<QObject> context;
    std::function<void()> work;
};

} // namespace

void whenIdle(QObject *context, std::function<void()> work)
{
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
        // Passing the context makes Qt drop the timer if that object is destroyed first.
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    // Below the idle priority: Qt runs timers at that priority between posted events, and a page's
    // build slices are timers.
    GMainContext *loop = g_main_context_ref_thread_default();
    GSource *source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_LOW);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            const auto *idle = static_cast<IdleWork *>(data);
            // GLib knows nothing of QObject lifetimes, so the guarded pointer is tested just
            // before the work runs.
            if (idle->context)
                idle->work();
            return G_SOURCE_REMOVE;
        },
        new IdleWork { context, std::move(work) },
        [](gpointer data) { delete static_cast<IdleWork *>(data); });
    g_source_attach(source, loop);
    // The loop took its own reference on attaching, so the source lives on until it has run; its
    // removal then calls the deleter for the IdleWork.
    g_source_unref(source);
    g_main_context_unref(loop);
}

} // namespace olvex
