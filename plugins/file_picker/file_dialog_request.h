#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWindow>

namespace olvex::plugins {

struct FileDialogRequest {
    QString title;
    QStringList extensions; // without dots; empty allows every file
    bool multiple = false;
    QPointer<QWindow> parent;

    // "*.png" patterns of the extensions, in both cases (the filters match case-sensitively).
    QStringList patterns() const
    {
        QStringList result;
        for (const QString &extension : extensions)
            result << "*." + extension.toLower() << "*." + extension.toUpper();
        result.removeDuplicates();
        return result;
    }
};

} // namespace olvex::plugins
