#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("core/routing/router.h")

class QQmlEngine;
class QJSEngine;

namespace olvex {

class Router;

// Reaches the router whose root navigator is on screen, from code outside the view tree
// (a notification tap). None until a root view has been built for a router.
class NavigatorKey : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RootNavigatorKey)
    QML_SINGLETON
    Q_PROPERTY(QString debugLabel READ debugLabel CONSTANT)
    Q_PROPERTY(olvex::Router *currentRouter READ currentRouter NOTIFY currentRouterChanged)
public:
    explicit NavigatorKey(QString debugLabel, QObject *parent = nullptr);
    static NavigatorKey *create(QQmlEngine *, QJSEngine *);

    const QString &debugLabel() const { return m_debugLabel; }
    Router *currentRouter() const { return m_router; }

    // Called by the root RouterView when it shows `router` and when it goes away.
    Q_INVOKABLE void attach(olvex::Router *router);
    Q_INVOKABLE void detach(olvex::Router *router);

signals:
    void currentRouterChanged();

private:
    QString m_debugLabel;
    QPointer<Router> m_router;
};

// Made on first use and kept for the run.
NavigatorKey &rootNavigatorKey();

} // namespace olvex
