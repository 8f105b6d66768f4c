#pragma once

#include "plugin_registry.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace olvex::platform {

// A user-chosen file read into memory. A file above the caller's size cap is not read: it
// comes with its real size and no bytes, so the caller's size check still rejects it.
struct PickedFile {
    QString name; // without folders
    QByteArray bytes;
    qint64 size = 0;
};

inline constexpr qint64 defaultPickedFileCap = 10 * 1024 * 1024;

// The file-open dialog. An empty list means the user cancelled. `extensions` without dots
// ("png"); an empty list allows every file.
class FilePicker : public Plugin {
public:
    static constexpr const char *pluginName = "file_picker";
    virtual QCoro::Task<QList<PickedFile>> pickFiles(
        QString title, QStringList extensions, bool multiple, qint64 maxBytes = defaultPickedFileCap)
        = 0;
};

// Files dropped onto a view; views report drops, the app reads them here. Items that are
// not readable local files (folders, remote URLs) are left out.
class FileDrop : public QObject, public Plugin {
    Q_OBJECT
public:
    static constexpr const char *pluginName = "file_drop";
    virtual QCoro::Task<QList<PickedFile>> read(QList<QUrl> urls, qint64 maxBytes = defaultPickedFileCap) = 0;
};

class UrlLauncher : public Plugin {
public:
    static constexpr const char *pluginName = "url_launcher";
    virtual bool canLaunch(const QUrl &url) const = 0;
    virtual bool launch(const QUrl &url) = 0;
};

class Clipboard : public Plugin {
public:
    static constexpr const char *pluginName = "clipboard";
    virtual void setText(const QString &text) = 0;
};

// Where the application may keep its caches.
class AppDirectories : public Plugin {
public:
    static constexpr const char *pluginName = "app_directories";
    virtual QString cacheDir() const = 0;
};

} // namespace olvex::platform
