/*
 * Ties one signed-in shell to the user's services. Creation from QML connects the providers and
 * runs the start sequence: notifications in the background, telephony awaited, then phone numbers
 * and a look for a call in progress. Later SIP changes are compared with the previous state to
 * choose a page, and a return from the background repeats the call check. Those paths meet in
 * navigate(), and actions go through the replaceable functions in m_services. Location and path
 * parameters are read from the navigator's top page on demand.
 */
#include "app_shell_controller.h"

#include "core/error/failure_text.h"
#include "core/platform/platform.h"
#include "core/routing/page_stack.h"
#include "core/routing/route_page.h"
#include "core/routing/router.h"
#include "core/state/provider_container.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/notifications/services/notification_service.h"
#include "features/sip/presentation/sip_controller.h"
#include "shared/layout/compact_view_notifier.h"

#include <olvex/platform/window_manager.h>

#include <QGuiApplication>
#include <QTimer>
#include <QtDebug>

namespace olvex {

namespace {

// Each function reads its provider when called, not here, so building the set starts nothing. The
// container is captured by reference and must outlive the functions; the shell is held by a
// guarded pointer.
AppShellServices containerServices(ProviderContainer &c, QPointer<AppShellController> shell)
{
    return {
        .initializeNotifications
        = [&c] { return c.read(notificationServiceProvider).initializeForDesktop(); },
        .initializeTelephony = [&c] { return c.read(sipControllerProvider).initialize(); },
        .loadPhoneNumbers = [&c] { c.read(conversationsProvider).startLoadPhoneNumbers(); },
        .ensureConnected = [&c] { c.read(sipControllerProvider).startEnsureConnected(); },
        .sipState = [&c] { return c.read(sipControllerProvider).state(); },
        .go =
            [shell](const QString &path) {
                // The route is looked up at the time of the call, since QML may set or replace it
                // after these functions are made; without a page or router the request is dropped.
                if (shell && shell->route() && shell->route()->router())
                    shell->route()->router()->go(path);
            },
        .requestAttention =
            [] {
                if (auto *windows = Platform::get<platform::WindowManager>())
                    windows->requestAttention();
            },
    };
}

} // namespace

AppShellController::AppShellController(QObject *parent)
    : QObject(parent)
{
}

AppShellController::AppShellController(AppShellServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

AppShellController::~AppShellController() = default;

void AppShellController::setRoute(RoutePage *route)
{
    if (route == m_route)
        return;
    // Drops the connections from the old navigator to this object; otherwise its stack changes
    // would still call watchTop for a page the shell has left.
    if (m_route && m_route->pages())
        disconnect(m_route->pages(), nullptr, this, nullptr);
    m_route = route;
    if (m_route && m_route->pages())
        connect(m_route->pages(), &PageStack::stackChanged, this, &AppShellController::watchTop);
    emit routeChanged();
    // The new navigator may already have a top page and need not signal again, so it is picked up
    // here.
    watchTop();
}

RoutePage *AppShellController::topPage() const
{
    return m_route && m_route->pages() ? m_route->pages()->top() : nullptr;
}

void AppShellController::watchTop()
{
    // Only the current top page may report a location change, so the previous page's connection
    // goes first. On the first call the connection is still empty, and disconnecting it does
    // nothing.
    disconnect(m_topConnection);
    if (RoutePage *top = topPage())
        m_topConnection = connect(top, &RoutePage::changed, this, &AppShellController::locationChanged);
    // Sent even when there is no top page, because the location then becomes empty.
    emit locationChanged();
}

QString AppShellController::location() const
{
    const RoutePage *top = topPage();
    return top ? top->path() : QString();
}

QVariantMap AppShellController::pathParameters() const
{
    const RoutePage *top = topPage();
    return top ? top->pathParameters() : QVariantMap();
}

AppShellController::Layout AppShellController::layout() const
{
    const CompactViewNotifier &compact = ProviderContainer::current().read(compactViewProvider);
    if (compact.state().isLoading())
        return Loading;
    return compact.loaded() && compact.compact() ? Compact : Desktop; // a failed read shows the frame
}

void AppShellController::classBegin()
{
    // Started as the shell's first object, not once the whole shell is built: the telephony
    // configuration, the SIP connection and the shell's views then go on at the same time.
    ProviderContainer &c = ProviderContainer::current();
    // The services must be in place before the connections and start(), because the handlers and
    // the start sequence call through them, and calling an empty std::function throws.
    m_services = containerServices(c, this);
    connect(&c.read(compactViewProvider), &CompactViewNotifier::stateChanged, this,
        &AppShellController::layoutChanged);
    connect(&c.read(sipControllerProvider), &SipController::stateChanged, this,
        &AppShellController::onSipStateChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        &AppShellController::onApplicationStateChanged);
    start();
}

void AppShellController::start()
{
    // Records the state to compare with before anything is started, so the first SIP change is
    // measured against the state at start.
    m_previous = m_services.sipState();
    initializeServices();
}

QCoro::Task<void> AppShellController::initializeServices()
{
    if (m_started)
        co_return;
    // Set before the first suspension, so a second call made while telephony is still starting
    // returns at once.
    m_started = true;
    // The shell can be destroyed while telephony is awaited. After the co_await no member may be
    // touched until this pointer has been checked.
    QPointer<AppShellController> self(this);
    // Started first but not waited for: the notification server may first have to be started by
    // D-Bus, and the registration would wait for it.
    initializeNotifications(m_services.initializeNotifications);
    co_await m_services.initializeTelephony();
    if (!self)
        co_return;
    m_services.loadPhoneNumbers();
    // Looks only now, as a call that was there before the start need not bring a state change to
    // follow.
    checkExistingCallState();
}

// The function is taken by value, so the coroutine frame keeps its own copy when the shell and its
// m_services are gone.
QCoro::Task<void> AppShellController::initializeNotifications(std::function<QCoro::Task<void>()> initialize)
{
    try {
        co_await initialize();
    } catch (...) {
        qDebug().noquote() << "Desktop notification init failed (non-fatal): "
                + failureText(std::current_exception());
    }
}

void AppShellController::checkExistingCallState()
{
    // State and location are read when the timer fires, so the decision rests on what holds then,
    // not on what held when the check was scheduled.
    QTimer::singleShot(0, this, [this] {
        navigate({ existingCallNavigation(m_services.sipState(), location()), false });
    });
}

void AppShellController::onSipStateChanged()
{
    const SipState next = m_services.sipState();
    // Decided at once, while m_previous still holds the old state; only the navigation itself is
    // delayed, with the result captured by value.
    const ShellNavigation navigation = callStateNavigation(m_previous, next, location());
    // Also where no notification tells of the call: the ring tone alone is easily missed.
    if (callRingsAnew(m_previous, next) && m_services.requestAttention)
        m_services.requestAttention();
    // Replaced only after both comparisons above, which need the old and the new state side by
    // side.
    m_previous = next;
    if (navigation.clearFocus)
        emit keyboardFocusReleaseRequested();
    // After the current frame; the timer dies with the shell.
    QTimer::singleShot(0, this, [this, navigation] { navigate(navigation); });
}

void AppShellController::navigate(ShellNavigation navigation)
{
    if (navigation.target != ShellTarget::None)
        m_services.go(pathOf(navigation.target));
}

void AppShellController::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only a return from the background counts: the first activation of the window is none.
    if (state != Qt::ApplicationActive) {
        m_wasInBackground = true;
        return;
    }
    // Reads and clears the flag in one step, so one stay in the background leads to one check, and
    // a repeated activation to none.
    if (!std::exchange(m_wasInBackground, false))
        return;
    const SipState current = m_services.sipState();
    // A call in progress or being answered is left alone, without a connection attempt; the call
    // check below runs in either case.
    if (!current.hasActiveCall() && !current.isAnswering)
        m_services.ensureConnected();
    checkExistingCallState();
}

} // namespace olvex
