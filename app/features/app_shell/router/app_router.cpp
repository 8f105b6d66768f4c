#include "app_router.h"

#include "app_routes.h"
#include "sign_in_gate.h"

#include "features/app_shell/sign_out/app_sign_out_steps.h"
#include "features/auth/presentation/auth_controller.h"

#include <QQmlEngine>

namespace olvex {

const Provider<AppRouter> routerProvider { QStringLiteral("routerProvider"), [](ProviderContainer &c) {
                                              AuthController &auth = c.read(authControllerProvider);
                                              auth.setSignOutSteps(appSignOutSteps(c));
                                              return makeProvided<AppRouter>(auth);
                                          } };

AppRouter::AppRouter(AuthController &auth, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_pages(new PageStack(this))
{
    connect(&auth, &AuthController::stateChanged, this, &AppRouter::rebuild);
    rebuild();
}

AppRouter::~AppRouter()
{
    delete m_router;
    m_pages->clear();
}

AppRouter *AppRouter::create(QQmlEngine *, QJSEngine *)
{
    return &ProviderContainer::current().read(routerProvider);
}

void AppRouter::rebuild()
{
    const AuthState state = m_auth.state();
    auto *next = new Router(
        appRoutes(), [state](const QString &location) { return signInGate(state, location); }, m_pages);
    QQmlEngine::setObjectOwnership(next, QQmlEngine::CppOwnership);
    next->go(QStringLiteral("/"));
    Router *previous = m_router;
    m_router = next;
    emit routerChanged();
    if (previous)
        previous->deleteLater();
}

} // namespace olvex
