#pragma once

#include "core/routing/page_stack.h"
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
// change of it. Each router starts at "/" and carries nothing over from the previous one;
// only the root navigator lives for the run, so a root page that the new router builds
// under the same key keeps its screen (a sign-in form keeps what was typed).
class AppRouter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppRouter)
    QML_SINGLETON
    Q_PROPERTY(olvex::Router *router READ router NOTIFY routerChanged)
    Q_PROPERTY(olvex::PageStack *pages READ pages CONSTANT)
public:
    explicit AppRouter(AuthController &auth, QObject *parent = nullptr);
    ~AppRouter() override;
    static AppRouter *create(QQmlEngine *, QJSEngine *);

    Router *router() const { return m_router; }
    // The root navigator's pages.
    PageStack *pages() const { return m_pages; }

signals:
    void routerChanged();

private:
    void rebuild();

    AuthController &m_auth;
    PageStack *m_pages;
    QPointer<Router> m_router;
};

extern const Provider<AppRouter> routerProvider;

} // namespace olvex
