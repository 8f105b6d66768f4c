#include "settings_preferences.h"

namespace olvex::plugins {

namespace {

// The INI format writes booleans and numbers as bare text and reads them back as text; the
// type of such a value is kept beside it so that it reads back as written.
QString typeKey(const QString &key) { return QStringLiteral("value_types/") + key; }

bool keepsTypeAside(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

SettingsPreferences::SettingsPreferences(const QString &fileName)
    : m_settings(fileName, QSettings::IniFormat)
{
}

QVariant SettingsPreferences::value(const QString &key) const
{
    QVariant stored = m_settings.value(key);
    const int type = m_settings.value(typeKey(key)).toInt();
    if (stored.isValid() && type != 0 && !stored.convert(QMetaType(type)))
        return m_settings.value(key); // a file edited by hand: the text as it stands
    return stored;
}

void SettingsPreferences::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    if (keepsTypeAside(value))
        m_settings.setValue(typeKey(key), value.typeId());
    else
        m_settings.remove(typeKey(key));
    m_settings.sync();
}

void SettingsPreferences::remove(const QString &key)
{
    m_settings.remove(key);
    m_settings.remove(typeKey(key));
    m_settings.sync();
}

} // namespace olvex::plugins
