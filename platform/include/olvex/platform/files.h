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

struct PickedFile {
    QString name; // without folders
    QByteArray bytes;
    qint64 size = 0;
};

// The file-open dialog. An empty list means the user cancelled.
class FilePicker : public Plugin {
public:
    static constexpr const char *pluginName = "file_picker";
    virtual QCoro::Task<QList<PickedFile>> pickFiles(QString title, QStringList extensions, bool multiple) = 0;
};

// Files dropped onto a view; views report drops, the app reads them here.
class FileDrop : public QObject, public Plugin {
    Q_OBJECT
public:
    static constexpr const char *pluginName = "file_drop";
    virtual QCoro::Task<QList<PickedFile>> read(QList<QUrl> urls) = 0;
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
