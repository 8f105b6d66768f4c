/*
 * Builds the next settings state from a copy of the present one, overwriting just the fields the
 * changes carry.
 */
#include "settings_state.h"

namespace olvex {

SettingsState SettingsState::copyWith(Changes changes) const
{
    SettingsState next = *this;
    if (changes.isLoading)
        next.isLoading = *changes.isLoading;
    if (changes.preferences)
        next.preferences = std::move(changes.preferences);
    // A present but empty list counts as a change and clears the sessions.
    if (changes.sessions)
        next.sessions = std::move(*changes.sessions);
    if (changes.isLoadingSessions)
        next.isLoadingSessions = *changes.isLoadingSessions;
    return next;
}

} // namespace olvex
