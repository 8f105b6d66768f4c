#pragma once

#include "shell_navigation.h"

#include "features/sip/presentation/sip_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "core/routing/route_page.h"
#include "core/routing/router.h"

namespace olvex {

// What a shell starts and follows; by default the signed-in user's services.
struct AppShellServices {
    std::function<QCoro::Task<void>()> initializeNotifications;
    std::function<QCoro::Task<void>()> initializeTelephony;
    std::function<void()> loadPhoneNumbers;
    std::function<void()> ensureConnected;
    std::function<SipState()> sipState;
    std::function<void(const QString &path)> go;
    // Draws the user to the window, which may be minimised or behind another.
    std::function<void()> requestAttention {};
};

// The rules of one signed-in shell, from the moment its page is built until it leaves: it
// starts the user's services once, follows the telephone to and from the call pages, checks
// for a call in progress on start and on return to the foreground, and says what fills the
// window. Everything it schedules dies with it: a disposed shell never acts.
class AppShellController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The shell's page; its navigator's top page is the shell's own location.
    Q_PROPERTY(olvex::RoutePage *route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QVariantMap pathParameters READ pathParameters NOTIFY locationChanged)
    Q_PROPERTY(Layout layout READ layout NOTIFY layoutChanged)

public:
    enum Layout { Loading, Compact, Desktop };
    Q_ENUM(Layout)

    explicit AppShellController(QObject *parent = nullptr);
    // For tests: services of their own; nothing starts before `start`.
    AppShellController(AppShellServices services, QObject *parent = nullptr);
    ~AppShellController() override;

    RoutePage *route() const { return m_route; }
    void setRoute(RoutePage *route);
    QString location() const;
    QVariantMap pathParameters() const;
    Layout layout() const;

    // Runs the start sequence (once per shell) without waiting for it.
    void start();
    QCoro::Task<void> initializeServices();
    void onSipStateChanged();
    void onApplicationStateChanged(Qt::ApplicationState state);

    void classBegin() override;
    void componentComplete() override { }

signals:
    void routeChanged();
    void locationChanged();
    void layoutChanged();
    // The keyboard focus is to leave whatever control holds it.
    void keyboardFocusReleaseRequested();

private:
    RoutePage *topPage() const;
    // Follows the page on top of the shell's navigator, also when it takes new values.
    void watchTop();
    // Logs a failure; holds nothing of the shell, which may go first.
    static QCoro::Task<void> initializeNotifications(std::function<QCoro::Task<void>()> initialize);
    void checkExistingCallState();
    void navigate(ShellNavigation navigation);

    AppShellServices m_services;
    QPointer<RoutePage> m_route;
    QMetaObject::Connection m_topConnection;
    bool m_started = false;
    bool m_wasInBackground = false;
    std::optional<SipState> m_previous;
};

} // namespace olvex
