#pragma once

#include <olvex/platform/device_info.h>
#include <olvex/platform/files.h>
#include <olvex/platform/preferences.h>

#include <QVariantHash>

// Platform plug-ins with fixed answers, for tests that need the service but not the machine.
namespace olvex::testing {

class MemoryPreferences : public platform::Preferences {
public:
    QVariantHash values;
    QVariant value(const QString &key) const override { return values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { values.insert(key, value); }
    void remove(const QString &key) override { values.remove(key); }
};

class FixedDeviceInfo : public platform::DeviceInfo {
public:
    QString computerName() const override { return QStringLiteral("harbor-desk"); }
    QString operatingSystem() const override { return QStringLiteral("Linux"); }
    QString osVersion() const override { return QStringLiteral("12"); }
};

class FixedPackageInfo : public platform::PackageInfo {
public:
    QString appName() const override { return QStringLiteral("Olvex"); }
    QString version() const override { return QStringLiteral("1.0.0"); }
    QString buildNumber() const override { return QStringLiteral("1"); }
};

// The caches under a folder the test chose.
class FixedAppDirectories : public platform::AppDirectories {
public:
    explicit FixedAppDirectories(QString cacheDir)
        : m_cacheDir(std::move(cacheDir))
    {
    }
    QString cacheDir() const override { return m_cacheDir; }

private:
    QString m_cacheDir;
};

// The file-open dialog as a user would answer it: each pick takes the next queued answer
// (none left: cancelled) and records what the app asked for.
class AnsweringFilePicker : public platform::FilePicker {
public:
    struct Asked {
        QString title;
        QStringList extensions;
        bool multiple = false;
        qint64 maxBytes = 0;
    };
    QList<QList<platform::PickedFile>> answers;
    QList<Asked> asked;

    QCoro::Task<QList<platform::PickedFile>> pickFiles(
        QString title, QStringList extensions, bool multiple, qint64 maxBytes) override
    {
        asked.append({ title, extensions, multiple, maxBytes });
        co_return answers.isEmpty() ? QList<platform::PickedFile>() : answers.takeFirst();
    }
};

} // namespace olvex::testing
