/*
 * Lets finished work report to the view that asked for it, by walking outwards from that view
 * until an object offers a message bar function.
 */
#include "view_context.h"

#include <QQuickItem>
#include <QVariant>

namespace olvex {

bool isShown(const QPointer<QObject> &context)
{
    if (!context)
        return false;
    // An object without a "visible" property, such as a non-visual one, counts as shown.
    const QVariant visible = context->property("visible");
    return !visible.isValid() || visible.toBool();
}

void showMessageBar(const QPointer<QObject> &context, const QString &text)
{
    for (QObject *o = context; o;) {
        if (o->metaObject()->indexOfMethod("showMessageBar(QVariant)") >= 0) {
            if (isShown(o))
                QMetaObject::invokeMethod(o, "showMessageBar", Q_ARG(QVariant, text));
            // The search ends at the nearest match even when it is hidden, so no outer view shows
            // the text instead.
            return;
        }
        // Items follow their visual parent, which can differ from their QObject parent.
        auto *item = qobject_cast<QQuickItem *>(o);
        o = item ? static_cast<QObject *>(item->parentItem()) : o->parent();
    }
}

} // namespace olvex
