/*
 * Holds the current router in one object shared by C++ and QML, and signals only when it changes.
 */
#include "navigator_key.h"

#include "router.h"

#include <QQmlEngine>

namespace olvex {

NavigatorKey::NavigatorKey(QString debugLabel, QObject *parent)
    : QObject(parent)
    , m_debugLabel(std::move(debugLabel))
{
}

NavigatorKey *NavigatorKey::create(QQmlEngine *, QJSEngine *)
{
    NavigatorKey *key = &rootNavigatorKey();
    // Otherwise the QML engine would delete the object the static pointer still refers to.
    QQmlEngine::setObjectOwnership(key, QQmlEngine::CppOwnership);
    return key;
}

void NavigatorKey::attach(Router *router)
{
    if (m_router == router)
        return;
    m_router = router;
    // The QPointer clears itself; this only announces it, and just once for a router attached
    // repeatedly.
    if (router)
        connect(router, &QObject::destroyed, this, &NavigatorKey::currentRouterChanged, Qt::UniqueConnection);
    emit currentRouterChanged();
}

void NavigatorKey::detach(Router *router)
{
    // A late detach from an old view must not clear its successor.
    if (m_router != router)
        return;
    m_router = nullptr;
    emit currentRouterChanged();
}

NavigatorKey &rootNavigatorKey()
{
    static NavigatorKey *key = new NavigatorKey(QStringLiteral("root"));
    return *key;
}

} // namespace olvex
