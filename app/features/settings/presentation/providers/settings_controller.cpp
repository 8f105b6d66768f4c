/*
 * Runs the account operations of the settings pages against the settings API and publishes their
 * progress and results as one SettingsState. An operation raises a busy flag where it has one,
 * waits for the request, then lowers the flag and stores what was read through change(), which
 * copies the state and signals the watchers. Successful preference updates and session revocations
 * reload from the server instead of editing the local copy.
 */
#include "settings_controller.h"

#include "features/settings/data/settings_api.h"
#include "features/settings/data/settings_readers.h"

#include "core/network/api_client.h"

#include <QPointer>

namespace olvex {

const Provider<SettingsController> settingsProvider { QStringLiteral("settingsProvider"),
    [](ProviderContainer &c) {
        // The controller keeps the API it is given here for its whole life, so a new API can only
        // reach it by replacing the controller.
        auto controller = makeProvided<SettingsController>(c.readShared(settingsApiProvider));
        // A rebuilt client means a rebuilt SettingsApi, which means a fresh controller.
        QObject::connect(&c, &ProviderContainer::invalidated, controller.get(), [&c](const QString &name) {
            // The rebuild travels in two steps: a new client invalidates only the API provider,
            // and that provider's own signal then invalidates the controller. The controller is
            // the connection's context, so the connection ends with it.
            if (name == apiClientProvider.name())
                c.invalidate(settingsApiProvider);
            else if (name == settingsApiProvider.name())
                c.invalidate(settingsProvider);
        });
        return controller;
    } };

SettingsController::SettingsController(std::shared_ptr<SettingsApi> api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
}

void SettingsController::setState(SettingsState state)
{
    if (m_state.replace(std::move(state)))
        emit stateChanged();
}

// Each operation keeps its own reference to the API and checks `self` after every wait:
// sign-out may drop the controller while a request is in flight.

QCoro::Task<void> SettingsController::loadPreferences()
{
    QPointer<SettingsController> self(this);
    auto api = m_api;
    change({ .isLoading = true });
    // Stays empty when the request or the reading fails; copyWith() takes an empty field as
    // "keep", so earlier preferences survive a failed reload.
    std::optional<UserPreferences> loaded;
    try {
        loaded = settings_readers::preferencesFromAnswer(co_await api->getPreferences());
    } catch (...) {
    }
    if (self)
        change({ .isLoading = false, .preferences = loaded });
}

QCoro::Task<bool> SettingsController::updatePreferences(QJsonObject partial)
{
    QPointer<SettingsController> self(this);
    auto api = m_api;
    change({ .isLoading = true });
    try {
        co_await api->updatePreferences(partial);
    } catch (...) {
        if (self)
            change({ .isLoading = false });
        co_return false;
    }
    // isLoading is still true here; the reload lowers it at its end, whether or not it succeeds.
    // Nothing of the controller is used after this wait, since it may be gone by then.
    if (self)
        co_await loadPreferences();
    co_return true;
}

QCoro::Task<void> SettingsController::loadSessions()
{
    QPointer<SettingsController> self(this);
    auto api = m_api;
    // The session list has a busy flag of its own, apart from the one the preference, password and
    // profile operations use.
    change({ .isLoadingSessions = true });
    // Empty means failure and keeps the old list; an answer with no sessions gives a present but
    // empty list, which does replace it.
    std::optional<QList<Session>> loaded;
    try {
        loaded = settings_readers::sessionsFromAnswer(co_await api->getSessions());
    } catch (...) {
    }
    if (self)
        change({ .sessions = loaded, .isLoadingSessions = false });
}

QCoro::Task<bool> SettingsController::revokeSession(qint64 sessionId)
{
    QPointer<SettingsController> self(this);
    auto api = m_api;
    try {
        co_await api->revokeSession(sessionId);
    } catch (...) {
        if (self)
            change({}); // an unchanged copy, which still reaches the watchers
        co_return false;
    }
    // The reload raises and lowers isLoadingSessions; no flag is up while the DELETE itself runs.
    if (self)
        co_await loadSessions();
    co_return true;
}

QCoro::Task<bool> SettingsController::updatePassword(
    QString currentPassword, QString newPassword, QString confirmation)
{
    QPointer<SettingsController> self(this);
    auto api = m_api;
    change({ .isLoading = true });
    bool ok = true;
    try {
        co_await api->updatePassword(currentPassword, newPassword, confirmation);
    } catch (...) {
        // The reason is dropped here: the caller learns only that the password was not changed.
        ok = false;
    }
    if (self)
        change({ .isLoading = false });
    co_return ok;
}

QCoro::Task<bool> SettingsController::updateProfile(
    QString firstName, QString lastName, QString phone, QString email)
{
    QPointer<SettingsController> self(this);
    auto api = m_api;
    change({ .isLoading = true });
    bool ok = true;
    try {
        // The answer is not used: the signed-in user stays as it was.
        co_await api->updateProfile(firstName, lastName, phone, email);
    } catch (...) {
        ok = false;
    }
    if (self)
        change({ .isLoading = false });
    co_return ok;
}

} // namespace olvex
