#pragma once

#include <olvex/platform/preferences.h>

#include <QSettings>

namespace olvex::plugins {

// Key-value preferences in the user's QSettings file.
class SettingsPreferences : public platform::Preferences {
public:
    SettingsPreferences() = default;
    explicit SettingsPreferences(const QString &fileName); // an explicit file, for tests

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    mutable QSettings m_settings;
};

} // namespace olvex::plugins
