#include "auth_controller.h"

#include "core/network/api_client.h"

#include "features/auth/data/auth_log.h"

#include "core/error/app_exception.h"
#include "core/error/failure_text.h"
#include "core/platform/platform.h"

#include <olvex/platform/device_info.h>

#include <QPointer>
#include <QQmlEngine>

namespace olvex {

const Provider<AuthController> authControllerProvider { QStringLiteral("authControllerProvider"),
    [](ProviderContainer &c) {
        auto controller = makeProvided<AuthController>(c.readShared(authRepositoryProvider));
        QObject::connect(&c.read(apiClientProvider), &ApiClient::sessionRefused, controller.get(),
            &AuthController::endRefusedSession);
        return controller;
    } };

namespace {

User userFromResponse(const LoginResponse &response)
{
    User user;
    user.id = response.user->id;
    user.email = response.user->email;
    user.firstName = response.user->firstName;
    user.lastName = response.user->lastName;
    user.role = response.user->role;
    if (const auto &t = response.tenant)
        user.tenant = Tenant { .id = t->id,
            .name = t->name,
            .slug = {},
            .domain = t->domain,
            .status = {},
            .createdAt = {},
            .updatedAt = {} };
    if (const auto &e = response.extension) {
        ExtensionInfo extension;
        extension.id = e->id;
        extension.extensionNumber = e->extensionNumber;
        extension.voicemailEnabled = e->voicemailEnabled;
        user.extension = extension;
    }
    return user;
}

QCoro::Task<void> runLogged(SignOutStep step)
{
    try {
        co_await step.run();
    } catch (...) {
        qCDebug(lcAuth).noquote() << step.failurePrefix + failureText(std::current_exception());
    }
}

} // namespace

AuthController::AuthController(std::shared_ptr<AuthRepository> repository, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{
    checkStoredSession();
}

AuthController *AuthController::create(QQmlEngine *, QJSEngine *)
{
    return &ProviderContainer::current().read(authControllerProvider);
}

void AuthController::setState(AuthState next)
{
    // A session that ended otherwise leaves no refused-session sign-out waiting for the next.
    if (!next.is(AuthKind::Authenticated))
        m_refusedSessionEnding = false;
    if (m_state.replace(std::move(next)))
        emit stateChanged();
}

QCoro::Task<void> AuthController::checkStoredSession()
{
    QPointer self(this);
    std::shared_ptr<AuthRepository> repository = m_repository;
    AuthState next = AuthState::unauthenticated();
    try {
        if (std::optional<User> user = co_await repository->validateToken()) {
            const std::optional<QString> token = co_await repository->getStoredToken();
            if (token)
                next = AuthState::authenticated(*user, *token);
        }
    } catch (...) {
        qCDebug(lcAuth).noquote() << "Stored session check failed: " + failureText(std::current_exception());
    }
    if (self)
        self->setState(next);
}

QString AuthController::deviceName()
{
    const auto *device = Platform::get<platform::DeviceInfo>();
    const auto *package = Platform::get<platform::PackageInfo>();
    QString name;
    try {
        if (device && package)
            name = QStringLiteral("Olvex v%1 - %2 (%3)")
                       .arg(package->version(), device->operatingSystem(), device->computerName());
    } catch (...) {
        name.clear();
    }
    return name.isEmpty() ? QStringLiteral("Olvex - Unknown Device") : name;
}

QCoro::Task<void> AuthController::login(QString email, QString password)
{
    QPointer self(this);
    std::shared_ptr<AuthRepository> repository = m_repository;
    setState(AuthState::loading());
    AuthState next;
    try {
        const LoginResponse response = co_await repository->login(email, password, deviceName());
        if (response.requires2fa) {
            if (!response.userId)
                throw std::runtime_error("The server asked for a second factor without a user id");
            next = AuthState::requires2fa(*response.userId, email);
        } else if (!response.isSuccess() || !response.user) {
            next = AuthState::error(QStringLiteral("Login failed"));
        } else {
            next = AuthState::authenticated(userFromResponse(response), *response.token);
        }
    } catch (const NetworkException &e) {
        next = AuthState::error(e.message());
    } catch (...) {
        next = AuthState::error(failureText(std::current_exception()));
    }
    if (self)
        self->setState(next);
}

QString AuthController::notice() const
{
    if (state().is(AuthKind::Error))
        return state().message;
    // The sign-in ends here: without a word the user would be left waiting for nothing.
    if (state().is(AuthKind::Requires2fa))
        return secondFactorNotice;
    return {};
}

void AuthController::clearError()
{
    if (state().is(AuthKind::Error))
        setState(AuthState::unauthenticated());
}

void AuthController::updateUser(User user)
{
    if (state().is(AuthKind::Authenticated))
        setState(AuthState::authenticated(std::move(user), state().token));
}

QCoro::Task<void> AuthController::refreshUser()
{
    QPointer self(this);
    std::shared_ptr<AuthRepository> repository = m_repository;
    try {
        if (std::optional<User> user = co_await repository->validateToken(); user && self)
            self->updateUser(std::move(*user));
    } catch (...) {
        qCDebug(lcAuth).noquote() << "Reading the signed-in user failed: "
                + failureText(std::current_exception());
    }
}

QCoro::Task<void> AuthController::logout()
{
    QPointer self(this);
    std::shared_ptr<AuthRepository> repository = m_repository;
    const SignOutSteps steps = m_signOutSteps;
    setState(AuthState::loading());

    for (const SignOutStep &step : steps.beforeServer) {
        if (step.wait == SignOutStep::Wait::Detach)
            runLogged(step);
        else
            co_await runLogged(step);
    }
    std::exception_ptr keychainFailure;
    try {
        co_await repository->logout();
    } catch (...) {
        keychainFailure = std::current_exception();
    }
    for (const SignOutStep &step : steps.resets)
        co_await runLogged(step);

    if (self)
        self->setState(AuthState::unauthenticated());
    if (keychainFailure)
        std::rethrow_exception(keychainFailure);
}

void AuthController::signIn(const QString &email, const QString &password)
{
    login(email, password);
}

void AuthController::endRefusedSession()
{
    // Requests that were under way meet the same refusal: the first one signs out.
    if (!state().is(AuthKind::Authenticated) || m_refusedSessionEnding)
        return;
    m_refusedSessionEnding = true;
    const QPointer<AuthController> guard(this);
    auto signOut = [guard] {
        if (!guard || !guard->m_refusedSessionEnding)
            return;
        [](QPointer<AuthController> self) -> QCoro::Task<void> {
            try {
                co_await self->logout();
            } catch (...) {
                qCWarning(lcAuth).noquote()
                    << "Sign-out could not clear the keychain: " + failureText(std::current_exception());
            }
            if (self && self->state().is(AuthKind::Unauthenticated))
                self->setState(AuthState::error(sessionEndedNotice));
        }(guard);
    };
    if (m_signOutSteps.afterCalls)
        m_signOutSteps.afterCalls(std::move(signOut));
    else
        signOut();
}

void AuthController::signOut()
{
    [](QPointer<AuthController> self) -> QCoro::Task<void> {
        try {
            if (self)
                co_await self->logout();
        } catch (...) {
            qCWarning(lcAuth).noquote()
                << "Sign-out could not clear the keychain: " + failureText(std::current_exception());
        }
    }(this);
}

} // namespace olvex
