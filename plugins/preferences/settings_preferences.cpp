#include "settings_preferences.h"

#include <QEvent>

namespace olvex::plugins {

namespace {

// The INI format writes booleans and numbers as bare text and reads them back as text; the
// type of such a value is kept beside it so that it reads back as written.
QString typeKey(const QString &key)
{
    return QStringLiteral("value_types/") + key;
}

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

// QSettings writes its file from the event loop of the thread that made it: the writer thread
// does that instead.
class SwallowUpdateRequests : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::UpdateRequest; }
};

} // namespace

SettingsPreferences::SettingsPreferences()
{
    writeOnlyBehind();
}

SettingsPreferences::SettingsPreferences(const QString &fileName)
    : m_settings(fileName, QSettings::IniFormat)
{
    writeOnlyBehind();
}

void SettingsPreferences::writeOnlyBehind()
{
    m_noSyncOnThisThread = std::make_unique<SwallowUpdateRequests>();
    m_settings.installEventFilter(m_noSyncOnThisThread.get());
    m_writer.setMaxThreadCount(1);
}

SettingsPreferences::~SettingsPreferences()
{
    m_writer.waitForDone();
}

void SettingsPreferences::writeBehind()
{
    // QSettings objects of one file in one process share its unsaved changes: a second one, on the
    // writer thread, saves them.
    m_writer.start(
        [file = m_settings.fileName(), format = m_settings.format()] { QSettings(file, format).sync(); });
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
    writeBehind();
}

void SettingsPreferences::remove(const QString &key)
{
    m_settings.remove(key);
    m_settings.remove(typeKey(key));
    writeBehind();
}

} // namespace olvex::plugins
