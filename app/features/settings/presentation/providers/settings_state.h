#pragma once

#include "features/settings/domain/session.h"
#include "features/settings/domain/user_preferences.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace olvex {

// What the settings pages show of the account. Deliberately without equality: every new
// state, even an unchanged copy, reaches the watchers.
struct SettingsState {
    Q_GADGET
    QML_VALUE_TYPE(settingsState)
    Q_PROPERTY(bool isLoading MEMBER isLoading CONSTANT)
    Q_PROPERTY(bool hasPreferences READ hasPreferences CONSTANT)
    Q_PROPERTY(olvex::UserPreferences preferences READ preferencesOrDefaults CONSTANT)
    Q_PROPERTY(QList<olvex::Session> sessions MEMBER sessions CONSTANT)
    Q_PROPERTY(bool isLoadingSessions MEMBER isLoadingSessions CONSTANT)
public:
    bool isLoading = false;
    std::optional<UserPreferences> preferences;
    QList<Session> sessions;
    bool isLoadingSessions = false;

    // The fields to replace; an empty one keeps the present value, so loaded preferences
    // never go back to none.
    struct Changes {
        std::optional<bool> isLoading = {};
        std::optional<UserPreferences> preferences = {};
        std::optional<QList<Session>> sessions = {};
        std::optional<bool> isLoadingSessions = {};
    };
    SettingsState copyWith(Changes changes) const;

    bool hasPreferences() const { return preferences.has_value(); }
    // What readers apply while nothing is loaded: every default of UserPreferences.
    UserPreferences preferencesOrDefaults() const { return preferences.value_or(UserPreferences()); }
};

} // namespace olvex
