#pragma once

#include "settings_state.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace olvex {

class SettingsApi;

// Preferences, signed-in sessions, password and profile saves. No operation throws: a
// failure only resets the busy flag, keeps the data and answers false.
class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from settingsProvider")
    Q_PROPERTY(olvex::SettingsState state READ state NOTIFY stateChanged)
public:
    explicit SettingsController(std::shared_ptr<SettingsApi> api, QObject *parent = nullptr);

    const SettingsState &state() const { return m_state.get(); }

    QCoro::Task<void> loadPreferences();
    // PATCH of one partial object, then a full reload; true once the PATCH succeeded.
    QCoro::Task<bool> updatePreferences(QJsonObject partial);
    QCoro::Task<void> loadSessions();
    // DELETE, then a reload of the list; true once the DELETE succeeded.
    QCoro::Task<bool> revokeSession(qint64 sessionId);
    QCoro::Task<bool> updatePassword(QString currentPassword, QString newPassword, QString confirmation);
    QCoro::Task<bool> updateProfile(QString firstName, QString lastName, QString phone, QString email);

signals:
    void stateChanged();

private:
    void setState(SettingsState state);
    void change(SettingsState::Changes changes) { setState(state().copyWith(std::move(changes))); }

    std::shared_ptr<SettingsApi> m_api;
    StateCell<SettingsState> m_state;
};

// Kept for the run; sign-out invalidates it. Rebuilt from the initial state whenever
// settingsApiProvider is.
extern const Provider<SettingsController> settingsProvider;

} // namespace olvex
