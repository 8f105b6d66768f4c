#pragma once

#include "core/routing/router.h"
#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace olvex {

class AuthController;

// The value of routerProvider: the current router, rebuilt from the sign-in state on every
// change of it. Each router starts at "/" and nothing is carried over from the previous one.
class AppRouter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppRouter)
    QML_SINGLETON
    Q_PROPERTY(olvex::Router *router READ router NOTIFY routerChanged)
public:
    explicit AppRouter(AuthController &auth, QObject *parent = nullptr);
    ~AppRouter() override;
    static AppRouter *create(QQmlEngine *, QJSEngine *);

    Router *router() const { return m_router; }

signals:
    void routerChanged();

private:
    void rebuild();

    AuthController &m_auth;
    QPointer<Router> m_router;
};

extern const Provider<AppRouter> routerProvider;

} // namespace olvex
