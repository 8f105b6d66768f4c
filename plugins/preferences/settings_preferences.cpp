#include "settings_preferences.h"

namespace olvex::plugins {

SettingsPreferences::SettingsPreferences(const QString &fileName)
    : m_settings(fileName, QSettings::IniFormat)
{
}

QVariant SettingsPreferences::value(const QString &key) const { return m_settings.value(key); }

void SettingsPreferences::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    m_settings.sync();
}

void SettingsPreferences::remove(const QString &key)
{
    m_settings.remove(key);
    m_settings.sync();
}

} // namespace olvex::plugins
