#pragma once

#include <olvex/platform/preferences.h>

#include <QSettings>
#include <QThreadPool>

#include <memory>

namespace olvex::plugins {

// Key-value preferences in the user's QSettings file. A change is seen at once by every reader
// in the process; the file is written behind, on a thread of its own, so that a click that stores
// a preference never waits on the disk.
class SettingsPreferences : public platform::Preferences {
public:
    SettingsPreferences();
    explicit SettingsPreferences(const QString &fileName); // an explicit file, for tests
    ~SettingsPreferences() override;

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    void writeOnlyBehind();
    void writeBehind();

    mutable QSettings m_settings;
    std::unique_ptr<QObject> m_noSyncOnThisThread;
    // One thread, so that writes reach the file in order; waits for the last one when destroyed.
    QThreadPool m_writer;
};

} // namespace olvex::plugins
